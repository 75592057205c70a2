#pragma once
// A typed accessor for one column of a table's current record, named after
// table component and column (TaskTableSource, ConfigTableUseExOCR...).
#include <QString>
#include <QVariant>

class TTable;

enum class FieldKind { AutoInc, Boolean, Integer, Blob, String };

class TField {
  public:
    TField(TTable& table, QString fieldName, FieldKind kind, int size);

    const QString& FieldName() const { return fieldName_; }
    // Table component name followed by the column name.
    QString Name() const;
    FieldKind Kind() const { return kind_; }
    // Column size in characters for strings, 0 otherwise.
    int Size() const { return size_; }
    int Index() const { return index_; }

    // An empty column reads as false, 0 or the empty text.
    bool IsNull() const;
    QVariant Value() const;
    bool AsBoolean() const;
    int AsInteger() const;
    QString AsString() const;
    QByteArray AsBytes() const;

    // Writers need the table in edit or insert state (EDataSetError
    // otherwise). A string longer than the column is cut to its size in
    // characters, never inside a character.
    void SetAsBoolean(bool value);
    void SetAsInteger(int value);
    void SetAsString(const QString& value);
    void SetValue(const QVariant& value);
    void Clear();

    // Reads the field on another row of the table (for drawn copies of
    // records that are not current).
    QVariant ValueAt(int row) const;

  private:
    friend class TTable;
    TTable& table_;
    QString fieldName_;
    FieldKind kind_;
    int size_;
    int index_ = -1;
};

// Cuts a text to at most `size` characters (code points).
QString CutToCharacters(const QString& text, int size);
