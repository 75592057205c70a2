/*
 * Keeps a copy of a table's row from the moment an edit begins and compares it on demand with the
 * row stored by then. The table's stateChanged signal drives onStateChanged, which takes the copy
 * or marks it as no longer valid; Pending and Compare only read it. The check must therefore exist
 * before the edit that it is to judge.
 */
#include "StoredRowCheck.h"

#include "shared/data/Field.h"

#include <utility>

TStoredRowCheck::TStoredRowCheck(TTable& table, QString connectionName, QObject* parent,
                                 StoredRowKind kind)
    : QObject(parent), table_(table), connectionName_(std::move(connectionName)), kind_(kind) {
    connect(&table_, &TTable::stateChanged, this, &TStoredRowCheck::onStateChanged);
}

void TStoredRowCheck::onStateChanged() {
    // Edit state begins with the record as read and no field changed yet.
    remembered_ = table_.State() == DataSetState::Edit;
    if (!remembered_)
        return;
    bookmark_ = table_.GetBookmark();
    read_.clear();
    for (const auto& field : table_.Fields())
        read_.push_back(field->Value());
}

bool TStoredRowCheck::Pending() const {
    return remembered_ && table_.State() == DataSetState::Edit && table_.Modified();
}

StoredRow TStoredRowCheck::Compare(const std::vector<TField*>& fields) const {
    if (!Pending())
        return StoredRow::Unchanged;
    TTable stored(table_.Name(), table_.TableName(), QString());
    // The fields are added in the order of the watched table, so that one index means the same
    // field in both tables and in read_.
    for (const auto& field : table_.Fields())
        stored.AddField(field->FieldName(), field->Kind(), field->Size());
    stored.SetConnectionName(connectionName_);
    stored.Open();
    if (stored.BookmarkValid(bookmark_))
        stored.GotoBookmark(bookmark_);
    else if (kind_ == StoredRowKind::SameRow || stored.IsEmpty())
        return StoredRow::Deleted;
    // else: the table stands on its first row, the one that counts.
    for (const TField* field : fields) {
        const auto index = static_cast<size_t>(field->Index());
        if (stored.Fields()[index]->Value() != read_[index])
            return StoredRow::Changed;
    }
    return StoredRow::Unchanged;
}
