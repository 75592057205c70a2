/*
 * Reads and writes one column of a table's current row. The field stores no value of its own:
 * every access goes through the table with the field's index, which starts at -1 and which nothing
 * here sets. Typed readers settle null first and convert afterwards. SetValue hands strings to
 * SetAsString, so they get the same cut to the column's size.
 */
#include "shared/data/Field.h"

#include "shared/data/Table.h"

TField::TField(TTable& table, QString fieldName, FieldKind kind, int size)
    : table_(table), fieldName_(std::move(fieldName)), kind_(kind), size_(size) {}

QString TField::Name() const {
    return table_.Name() + fieldName_;
}

QVariant TField::Value() const {
    return table_.currentValue(index_);
}

bool TField::IsNull() const {
    return Value().isNull();
}

bool TField::AsBoolean() const {
    QVariant v = Value();
    if (v.isNull())
        return false;
    // Text is matched by word, as a numeric conversion would turn "true" into 0. " True " reads as
    // true; other text, even "2", reads as false.
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed().toLower();
        return s == "1" || s == "true";
    }
    return v.toLongLong() != 0;
}

int TField::AsInteger() const {
    QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    int n = v.toInt(&ok);
    // Text that is no number gives 0, just as null does.
    return ok ? n : 0;
}

QString TField::AsString() const {
    QVariant v = Value();
    return v.isNull() ? QString() : v.toString();
}

QByteArray TField::AsBytes() const {
    QVariant v = Value();
    return v.isNull() ? QByteArray() : v.toByteArray();
}

void TField::SetAsBoolean(bool value) {
    table_.setCurrentValue(index_, value);
}

void TField::SetAsInteger(int value) {
    table_.setCurrentValue(index_, value);
}

void TField::SetAsString(const QString& value) {
    table_.setCurrentValue(index_, size_ > 0 ? CutToCharacters(value, size_) : value);
}

void TField::SetValue(const QVariant& value) {
    // Null is caught before the kind is looked at, or the conversions below would store false or 0
    // instead of NULL.
    if (value.isNull()) {
        Clear();
        return;
    }
    switch (kind_) {
    case FieldKind::Boolean:
        SetAsBoolean(value.toBool());
        break;
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        SetAsInteger(value.toInt());
        break;
    case FieldKind::String:
        SetAsString(value.toString());
        break;
    case FieldKind::Blob:
        table_.setCurrentValue(index_, value.toByteArray());
        break;
    }
}

void TField::Clear() {
    table_.setCurrentValue(index_, QVariant());
}

QVariant TField::ValueAt(int row) const {
    return table_.valueAt(row, index_);
}

QString CutToCharacters(const QString& text, int size) {
    int characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts once, at its first half. With size 1 and "a" followed by a pair,
        // the count reaches 2 at i = 1 and the cut leaves "a".
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            continue; // second half of a character already counted
        if (++characters > size)
            return text.left(i);
    }
    return text;
}
