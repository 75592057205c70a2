/*
 * Keeps a full copy of one table's rows in memory and moves a cursor over it, while one pending
 * record waits apart in a buffer. Open compares the fields with the real columns and then reads
 * the rows. Post and Delete work on one row and read the whole table again, so the copy follows
 * what the database holds. Moving the cursor first settles the pending record, which may itself
 * run Post and replace the rows. Across such a re-read a row is found by its database id, since
 * its index may have changed.
 */
#include "shared/data/Table.h"

#include "shared/data/DataSetErrors.h"
#include "shared/data/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
QString quoted(const QString& name) {
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

QString kindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::AutoInc:
        return "AutoInc";
    case FieldKind::Boolean:
        return "Boolean";
    case FieldKind::Integer:
        return "Integer";
    case FieldKind::Blob:
        return "Blob";
    case FieldKind::String:
        return "String";
    }
    return {};
}

// The kind that a column's declared type stands for, by SQLite's own rules
// of type affinity (with BOOLEAN told apart from other numbers).
FieldKind declaredKind(const QString& declared) {
    // The order of the tests decides. BOOL comes before the number rules, and INT before the text
    // rules. BIGINT gives Integer, VARCHAR(40) gives String, an empty type gives Blob, and a type
    // that matches nothing, such as REAL, falls through to Integer.
    QString t = declared.toUpper();
    if (t.contains("BOOL"))
        return FieldKind::Boolean;
    if (t.contains("INT"))
        return FieldKind::Integer;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return FieldKind::String;
    if (t.isEmpty() || t.contains("BLOB"))
        return FieldKind::Blob;
    return FieldKind::Integer;
}

// A declared type does not show that a column counts by itself, and declaredKind never returns
// AutoInc, so a key field is content with any Integer column. Other kinds must be equal.
bool kindsMatch(FieldKind field, FieldKind column) {
    if (field == FieldKind::AutoInc)
        return column == FieldKind::Integer;
    return field == column;
}

// SQLite keeps truth values as 0 and 1; PostgreSQL takes only true ones.
QVariant storable(const QVariant& value, SqlEngine engine) {
    if (value.typeId() == QMetaType::Bool && engine == SqlEngine::SQLite)
        return value.toBool() ? 1 : 0;
    return value;
}

} // namespace

TTable::TTable(QString name, QString tableName, QString indexFieldNames, QObject* parent)
    : QObject(parent), name_(std::move(name)), tableName_(std::move(tableName)),
      indexFieldNames_(std::move(indexFieldNames)) {}

TTable::~TTable() = default;

// The index given here is the field's place in every row's values and in the column list of the
// SELECT, so fields belong before Open: rows already read have no value for a later one. The
// returned reference stays good when the vector grows, because the field itself lives on the heap.
TField& TTable::AddField(const QString& fieldName, FieldKind kind, int size) {
    fields_.push_back(std::make_unique<TField>(*this, fieldName, kind, size));
    fields_.back()->index_ = static_cast<int>(fields_.size()) - 1;
    return *fields_.back();
}

// Ignores case, as checkColumns does with its lower-case names. Returns null when no field has the
// name.
TField* TTable::FindField(const QString& fieldName) const {
    for (const auto& f : fields_)
        if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

// The false keeps Qt from opening the connection on its own: a closed or unknown connection
// becomes an error here instead of a silent connect.
QSqlDatabase TTable::database() const {
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isValid() || !db.isOpen())
        throw EDataSetError(name_.toStdString() + ": Datenbank ist nicht verbunden");
    return db;
}

const TField* TTable::keyField() const {
    for (const auto& f : fields_)
        if (f->Kind() == FieldKind::AutoInc)
            return f.get();
    return nullptr;
}

// SQLite finds a row by its rowid, which the ID of a task is an alias of;
// PostgreSQL by the table's key, or where there is none by its ctid.
QString TTable::rowIdSelect(const QSqlDatabase& db) const {
    // The four rowId methods must choose by the same condition. This one names what is selected
    // and rowIdNumber turns the result into Row::id; rowIdColumn and rowIdValue form the two sides
    // of the later WHERE. If one took the other branch, a key would be compared with a physical
    // row id.
    if (EngineOf(db) == SqlEngine::PostgreSQL && keyField())
        return quoted(keyField()->FieldName());
    return PhysicalRowIdSelect(EngineOf(db));
}

QString TTable::rowIdColumn(const QSqlDatabase& db) const {
    if (EngineOf(db) == SqlEngine::PostgreSQL && keyField())
        return quoted(keyField()->FieldName());
    return PhysicalRowIdColumn(EngineOf(db));
}

qint64 TTable::rowIdNumber(const QSqlDatabase& db, const QVariant& value) const {
    if (EngineOf(db) == SqlEngine::PostgreSQL && keyField())
        return value.toLongLong();
    return PhysicalRowIdNumber(EngineOf(db), value);
}

QVariant TTable::rowIdValue(const QSqlDatabase& db, qint64 id) const {
    if (EngineOf(db) == SqlEngine::PostgreSQL && keyField())
        return id;
    return PhysicalRowIdValue(EngineOf(db), id);
}

// Follows the order of fields_, on which readRows relies when it assigns results by position.
QString TTable::quotedColumns() const {
    QStringList columns;
    for (const auto& f : fields_)
        columns << quoted(f->FieldName());
    return columns.join(", ");
}

// Only the fields are looked up, so further columns of the table do no harm. The kind is compared,
// the field's size is not. The first mismatch throws, before any row is read.
void TTable::checkColumns(QSqlDatabase& db) {
    QHash<QString, QString> declared;
    QString error;
    if (!DeclaredColumnTypes(db, tableName_, declared, error))
        throw EDataSetError(error.toStdString());
    if (declared.isEmpty()) {
        // Let the engine say in its own words that the table is missing.
        QSqlQuery probe(db);
        if (!probe.exec("SELECT * FROM " + quoted(tableName_) + " LIMIT 0"))
            throw EDataSetError(EngineText(probe.lastError()));
        // Reached when the probe succeeds: the table exists but has no columns, which PostgreSQL
        // allows.
        throw EDataSetError("Tabelle " + tableName_.toStdString() + " hat keine Spalten");
    }
    for (const auto& f : fields_) {
        auto it = declared.constFind(f->FieldName().toLower());
        if (it == declared.constEnd())
            throw EDataSetError(name_.toStdString() + ": Feld '" + f->FieldName().toStdString() +
                                "' nicht gefunden");
        FieldKind actual = declaredKind(*it);
        if (!kindsMatch(f->Kind(), actual))
            throw EDataSetError("Typenkonflikt bei Feld '" + f->Name().toStdString() +
                                "', erwartet: " + kindName(f->Kind()).toStdString() +
                                ", tatsächlich: " + kindName(actual).toStdString());
    }
}

void TTable::readRows(QSqlDatabase& db) {
    QString sql =
        "SELECT " + rowIdSelect(db) + ", " + quotedColumns() + " FROM " + quoted(tableName_);
    // Without an index column the row id gives the order, so that repeated reads do not shuffle
    // the rows.
    sql += " ORDER BY " + (indexFieldNames_.isEmpty() ? rowIdColumn(db) : quoted(indexFieldNames_));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw EDataSetError(EngineText(query.lastError()));
    // Collected apart and moved into rows_ only after a complete read: if the query fails halfway,
    // the previous rows are still there.
    std::vector<Row> rows;
    while (query.next()) {
        Row row;
        row.id = rowIdNumber(db, query.value(0));
        row.values.reserve(fields_.size());
        // Result column 0 is the row id, so field i is found in column i + 1.
        for (size_t i = 0; i < fields_.size(); ++i)
            row.values.push_back(query.value(static_cast<int>(i) + 1));
        rows.push_back(std::move(row));
    }
    // next() returns false both at the end and on an error; only lastError tells a finished read
    // from a broken one.
    if (query.lastError().isValid())
        throw EDataSetError(EngineText(query.lastError()));
    query.finish();
    rows_ = std::move(rows);
}

void TTable::Open() {
    if (Active())
        return;
    QSqlDatabase db = database();
    checkColumns(db);
    readRows(db);
    // Cursor and flags are set before the signals go out, so that a handler already finds the
    // first row. On an empty table current_ is -1 and both ends are reached at once.
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    modified_ = false;
    setState(DataSetState::Browse);
    announce();
}

// A pending record is dropped unwritten, as nothing here settles it first.
void TTable::Close() {
    if (!Active())
        return;
    rows_.clear();
    current_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    setState(DataSetState::Inactive);
    announce();
}

// Counts the new record of an insert, so that current_ stays below the count: with 3 stored rows
// the new one has index 3 and the count is 4.
int TTable::RecordCount() const {
    return static_cast<int>(rows_.size()) + (state_ == DataSetState::Insert ? 1 : 0);
}

void TTable::checkActive() const {
    if (!Active())
        throw EDataSetError(name_.toStdString() +
                            ": Operation bei geschlossener Datenmenge nicht ausführbar");
}

void TTable::checkBrowseMode() {
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        // If the database refuses the record, Post throws through here: the move that asked for it
        // does not take place, and the input stays pending.
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TTable::First() {
    MoveTo(0);
    // Set after the move because MoveTo clears both flags.
    bof_ = true;
}

void TTable::Last() {
    // Must run before the size is read. A changed new record is posted here, so 3 rows become 4
    // and the last index is 3; computed earlier it would be 2.
    checkBrowseMode();
    MoveTo(static_cast<int>(rows_.size()) - 1);
    eof_ = true;
}

void TTable::Next() {
    checkBrowseMode();
    if (current_ + 1 < static_cast<int>(rows_.size())) {
        ++current_;
        bof_ = false;
        announce();
    } else {
        // Standing on the last row is not yet the end. With 3 rows, two calls lead from row 0 to
        // row 2, and the third leaves the cursor there and sets eof_, which lets a loop until
        // Eof() handle the last row too.
        eof_ = true;
    }
}

void TTable::Prior() {
    checkBrowseMode();
    if (current_ > 0) {
        --current_;
        eof_ = false;
        announce();
    } else {
        bof_ = true;
    }
}

void TTable::MoveBy(int distance) {
    // Settled first because Post may move the cursor to another index; the distance counts from
    // where the record stands afterwards.
    checkBrowseMode();
    if (rows_.empty())
        return;
    MoveTo(std::clamp(current_ + distance, 0, static_cast<int>(rows_.size()) - 1));
}

void TTable::MoveTo(int row) {
    // Rows may be replaced here, so `row` is an index into the table as it is after the pending
    // record was settled.
    checkBrowseMode();
    if (rows_.empty()) {
        current_ = -1;
        bof_ = eof_ = true;
        announce();
        return;
    }
    current_ = std::clamp(row, 0, static_cast<int>(rows_.size()) - 1);
    bof_ = eof_ = false;
    announce();
}

void TTable::Append() {
    checkBrowseMode();
    // The new record starts with a null value for each field and id 0. It stays out of rows_, and
    // current_ points one past the stored rows, which is how valueAt recognises it.
    buffer_ = Row{0, std::vector<QVariant>(fields_.size())};
    beforeInsert_ = current_;
    current_ = static_cast<int>(rows_.size());
    modified_ = false;
    bof_ = eof_ = false;
    setState(DataSetState::Insert);
    announce();
}

void TTable::Edit() {
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    if (rows_.empty()) {
        Append();
        return;
    }
    // A copy, so that the stored row stays untouched: Post compares the two to find the changed
    // fields, and Cancel only has to leave the edit state.
    buffer_ = rows_[static_cast<size_t>(current_)];
    modified_ = false;
    setState(DataSetState::Edit);
}

void TTable::Post() {
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    // Until the rows have been read again, state and buffer are unchanged; when the statement
    // fails, the record can be corrected and posted once more.
    QSqlDatabase db = database();
    const SqlEngine engine = EngineOf(db);
    QSqlQuery query(db);
    Bookmark target = 0;
    if (state_ == DataSetState::Insert) {
        QStringList columns, marks;
        for (const auto& f : fields_) {
            // The database numbers the new row itself. The binding loop below skips the same
            // field, so that values and ? marks stay in step.
            if (f->Kind() == FieldKind::AutoInc)
                continue;
            columns << quoted(f->FieldName());
            marks << "?";
        }
        // An empty column list is no valid SQL, so a table whose sole field is its key needs
        // DEFAULT VALUES.
        QString sql = columns.isEmpty()
                          ? "INSERT INTO " + quoted(tableName_) + " DEFAULT VALUES"
                          : "INSERT INTO " + quoted(tableName_) + " (" + columns.join(", ") +
                                ") VALUES (" + marks.join(", ") + ")";
        // PostgreSQL tells the new row's key only when asked for it.
        const bool returning = engine == SqlEngine::PostgreSQL && keyField();
        if (returning)
            sql += " RETURNING " + rowIdSelect(db);
        if (!query.prepare(sql))
            throw EDataSetError(EngineText(query.lastError()));
        for (const auto& f : fields_)
            if (f->Kind() != FieldKind::AutoInc)
                query.addBindValue(
                    storable(buffer_.values[static_cast<size_t>(f->Index())], engine));
        if (!query.exec())
            throw EDataSetError(EngineText(query.lastError()));
        // The RETURNING row must be stepped onto before its key can be read.
        target = returning ? (query.next() ? rowIdNumber(db, query.value(0)) : 0)
                           : query.lastInsertId().toLongLong();
    } else {
        const Row& stored = rows_[static_cast<size_t>(current_)];
        QStringList sets;
        std::vector<QVariant> values;
        for (const auto& f : fields_) {
            size_t i = static_cast<size_t>(f->Index());
            // Unchanged fields stay out of the UPDATE, so what another program has meanwhile
            // written to those columns is kept. If no field differs, no statement is sent, yet the
            // rows are read again and afterPost is still emitted.
            if (f->Kind() == FieldKind::AutoInc || buffer_.values[i] == stored.values[i])
                continue;
            sets << quoted(f->FieldName()) + " = ?";
            values.push_back(storable(buffer_.values[i], engine));
        }
        // Copied now, because `stored` refers into rows_ and readRows replaces that vector.
        target = stored.id;
        if (!sets.isEmpty()) {
            if (!query.prepare("UPDATE " + quoted(tableName_) + " SET " + sets.join(", ") +
                               " WHERE " + rowIdColumn(db) + " = ?"))
                throw EDataSetError(EngineText(query.lastError()));
            for (const auto& v : values)
                query.addBindValue(v);
            // Bound last, since the WHERE mark follows those of the SET list.
            query.addBindValue(rowIdValue(db, stored.id));
            if (!query.exec())
                throw EDataSetError(EngineText(query.lastError()));
            if (query.numRowsAffected() == 0)
                throw EDataSetError("Der Datensatz wurde von einem anderen Benutzer gelöscht");
        }
    }
    query.finish();
    // Read the rows again: the stored record takes its place in the index
    // order, with the values and ID that the database gave it.
    readRows(db);
    modified_ = false;
    setState(DataSetState::Browse);
    current_ = rows_.empty() ? -1 : 0;
    // Searched by id because a changed sort value can move the record, say from index 4 to 0.
    // Without a match the cursor stays on the first row.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == target)
            current_ = static_cast<int>(i);
    bof_ = eof_ = rows_.empty();
    announce();
    emit afterPost();
}

void TTable::Cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    // An insert had moved the cursor past the stored rows, so it returns to where it stood: from
    // index 3 of 3 rows back to 1, if Append was called there. An edit never moved it.
    if (state_ == DataSetState::Insert)
        current_ =
            rows_.empty() ? -1 : std::clamp(beforeInsert_, 0, static_cast<int>(rows_.size()) - 1);
    bof_ = eof_ = rows_.empty();
    modified_ = false;
    setState(DataSetState::Browse);
    announce();
}

void TTable::Delete() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (rows_.empty())
        throw EDataSetError("Operation bei leerer Datenmenge nicht ausführbar");
    // Leaves the edit state before the row goes, so that no buffer is left pending for a deleted
    // record.
    if (state_ == DataSetState::Edit)
        Cancel();
    QSqlDatabase db = database();
    QSqlQuery query(db);
    if (!query.prepare("DELETE FROM " + quoted(tableName_) + " WHERE " + rowIdColumn(db) + " = ?"))
        throw EDataSetError(EngineText(query.lastError()));
    query.addBindValue(rowIdValue(db, rows_[static_cast<size_t>(current_)].id));
    if (!query.exec())
        throw EDataSetError(EngineText(query.lastError()));
    query.finish();
    int at = current_;
    readRows(db);
    // The following row moves up into the same index. Deleting index 2 of 3 rows leaves 2, and
    // min(2, 1) puts the cursor on the new last row.
    current_ = rows_.empty() ? -1 : std::min(at, static_cast<int>(rows_.size()) - 1);
    bof_ = eof_ = rows_.empty();
    announce();
}

// Gives 0 on an empty table and for a new record, which has no identity in the database before
// Post.
TTable::Bookmark TTable::GetBookmark() const {
    checkActive();
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size()))
        return 0;
    return rows_[static_cast<size_t>(current_)].id;
}

bool TTable::BookmarkValid(Bookmark bookmark) const {
    if (!Active())
        return false;
    for (const auto& row : rows_)
        if (row.id == bookmark)
            return true;
    return false;
}

void TTable::GotoBookmark(Bookmark bookmark) {
    // Settled before the search, as a Post would change the indexes being looked for. MoveTo
    // checks again but then finds browse state and does nothing more.
    checkBrowseMode();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == bookmark) {
            MoveTo(static_cast<int>(i));
            return;
        }
    throw EDataSetError(name_.toStdString() + ": Datensatz nicht gefunden");
}

void TTable::DisableControls() {
    // A counter, so that calls can be nested: after two calls, only the second EnableControls
    // announces.
    ++controlsDisabled_;
}

void TTable::EnableControls() {
    // A surplus call at count 0 is ignored. State and field changes held back are also reported as
    // this one dataSetChanged, and nothing is sent if nothing changed.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0 && changedWhileDisabled_) {
        changedWhileDisabled_ = false;
        emit dataSetChanged();
    }
}

QVariant TTable::currentValue(int column) const {
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return buffer_.values[static_cast<size_t>(column)];
    // Covers an empty or closed table too: the field then reads as an invalid QVariant instead of
    // failing.
    if (current_ < 0 || current_ >= static_cast<int>(rows_.size()))
        return {};
    return rows_[static_cast<size_t>(current_)].values[static_cast<size_t>(column)];
}

void TTable::setCurrentValue(int column, const QVariant& value) {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw EDataSetError(name_.toStdString() +
                            ": Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus");
    buffer_.values[static_cast<size_t>(column)] = value;
    // Set even when the value equals the old one; a later move then posts the record, and Post
    // finds out whether any field really differs.
    modified_ = true;
    announceRecord();
}

QVariant TTable::valueAt(int row, int column) const {
    // The pending record shows its buffered values in its own row, while other rows come from the
    // copy. For an insert, that row lies one past the end of rows_, so this test must precede the
    // range check.
    if (row == current_ && (state_ == DataSetState::Edit || state_ == DataSetState::Insert))
        return buffer_.values[static_cast<size_t>(column)];
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    return rows_[static_cast<size_t>(row)].values[static_cast<size_t>(column)];
}

void TTable::setState(DataSetState state) {
    // Posting or cancelling passes through here too; staying in the same state, as when moving in
    // browse state, sends no signal.
    if (state_ == state)
        return;
    state_ = state;
    if (controlsDisabled_ > 0)
        changedWhileDisabled_ = true;
    else
        emit stateChanged();
}

void TTable::announce() {
    if (controlsDisabled_ > 0)
        changedWhileDisabled_ = true;
    else
        emit dataSetChanged();
}

void TTable::announceRecord() {
    if (controlsDisabled_ > 0)
        changedWhileDisabled_ = true;
    else
        emit recordChanged();
}
