#pragma once
// A table of the shared database as the programs see it: the rows read at
// its last open, a current row, and the states of an editable data set.
//
// Rows are read in full when the table opens (the tables hold a handful of
// rows) and the read ends at once, so that no read transaction blocks the
// other program. Writes go to the database at Post and Delete.
//
// Not thread-safe: each program uses its tables on its main thread.
#include "shared/data/Field.h"

#include <QObject>
#include <QSqlDatabase>
#include <QVariant>
#include <memory>
#include <vector>

enum class DataSetState { Inactive, Browse, Edit, Insert };

class TTable : public QObject {
    Q_OBJECT

  public:
    using Bookmark = qint64; // the row's identity in the database

    // `name` is the component name (TaskTable), `tableName` the table's
    // name in the database, `indexFieldNames` the column that orders the
    // rows (empty: the order in which the rows were stored).
    TTable(QString name, QString tableName, QString indexFieldNames, QObject* parent = nullptr);
    ~TTable() override;

    const QString& Name() const { return name_; }
    const QString& TableName() const { return tableName_; }
    // The fields in column order; the table owns them.
    TField& AddField(const QString& fieldName, FieldKind kind, int size = 0);
    const std::vector<std::unique_ptr<TField>>& Fields() const { return fields_; }
    TField* FindField(const QString& fieldName) const;

    // The connection (by Qt connection name) that Open reads from.
    void SetConnectionName(const QString& connectionName) { connectionName_ = connectionName; }

    // Opens the table: checks that every field finds its column with a
    // matching kind, reads the rows and stands on the first. Throws
    // EDataSetError with the engine's text. Open on an open table does
    // nothing.
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    DataSetState State() const { return state_; }
    // True once a field of the pending record was set.
    bool Modified() const { return modified_; }

    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // Index of the current row (0-based), -1 when there is none.
    int RecNo() const { return current_; }
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }

    // Moving settles a pending record first: it is saved when a field was
    // changed and dropped otherwise.
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    void MoveTo(int row);

    // Settles the current record and starts a new one at the end.
    void Append();
    // Puts the current record into edit state; on an empty table starts a
    // new record instead. Nothing happens while editing or inserting.
    void Edit();
    // Writes the pending record; the new record of an insert gets its ID.
    void Post();
    // Drops the pending change (a new record disappears).
    void Cancel();
    // Discards a new record, or deletes the current row from the database
    // at once. "Operation bei leerer Datenmenge nicht ausführbar" on an
    // empty table.
    void Delete();

    Bookmark GetBookmark() const;
    bool BookmarkValid(Bookmark bookmark) const;
    void GotoBookmark(Bookmark bookmark);

    // While disabled, no change is announced; the last EnableControls
    // announces one full change.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }

    // Used by TField.
    QVariant currentValue(int column) const;
    void setCurrentValue(int column, const QVariant& value);
    QVariant valueAt(int row, int column) const;

  signals:
    // The current row moved, rows came or went, or the table opened or
    // closed: bound controls redraw everything.
    void dataSetChanged();
    // A field of the current record changed.
    void recordChanged();
    // The state (browse, edit, insert, inactive) changed.
    void stateChanged();
    // A record has just been written by Post (also when a move settled it);
    // the table stands on it, in browse state.
    void afterPost();

  private:
    struct Row {
        Bookmark id = 0;
        std::vector<QVariant> values;
    };

    QSqlDatabase database() const;
    const TField* keyField() const;
    QString rowIdSelect(const QSqlDatabase& db) const;
    QString rowIdColumn(const QSqlDatabase& db) const;
    qint64 rowIdNumber(const QSqlDatabase& db, const QVariant& value) const;
    QVariant rowIdValue(const QSqlDatabase& db, qint64 id) const;
    void checkColumns(QSqlDatabase& db);
    void readRows(QSqlDatabase& db);
    void checkActive() const;
    void checkBrowseMode();
    void setState(DataSetState state);
    void announce();
    void announceRecord();
    QString quotedColumns() const;

    QString name_;
    QString tableName_;
    QString indexFieldNames_;
    QString connectionName_;
    std::vector<std::unique_ptr<TField>> fields_;

    std::vector<Row> rows_;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    bool modified_ = false;
    // The pending record of an edit or insert, and where the cursor stood
    // before an insert.
    Row buffer_;
    int beforeInsert_ = -1;
    int controlsDisabled_ = 0;
    bool changedWhileDisabled_ = false;
};
