/*
 * Hides the differences between PostgreSQL and SQLite from the code that builds SQL. Column kinds
 * become type names of the engine, and the types of an existing table are read back in SQLite's
 * words for both, so callers compare against one vocabulary. Physical row ids are carried as one
 * 64-bit number, whatever form the engine gives them.
 */
#include "shared/data/SqlDialect.h"

#include "shared/data/Schema.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

// Every driver other than QPSQL is treated as SQLite.
SqlEngine EngineOf(const QSqlDatabase& db) {
    return db.driverName() == "QPSQL" ? SqlEngine::PostgreSQL : SqlEngine::SQLite;
}

// The server's own message is preferred; an error that carries none falls back to Qt's combined
// text.
std::string EngineText(const QSqlError& error) {
    return (error.databaseText().isEmpty() ? error.text() : error.databaseText())
        .trimmed()
        .toStdString();
}

QString SqlType(const ColumnDef& column, SqlEngine engine) {
    const bool pg = engine == SqlEngine::PostgreSQL;
    switch (column.kind) {
    case FieldKind::AutoInc:
        return pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    case FieldKind::Boolean:
        return "BOOLEAN";
    case FieldKind::Integer:
        return pg ? "BIGINT" : "INTEGER";
    case FieldKind::Blob:
        return pg ? "BYTEA" : "BLOB";
    case FieldKind::String:
        return QString("VARCHAR(%1)").arg(column.size);
    }
    return {};
}

// The default is appended as raw SQL, so a text default would have to bring its own quotes.
QString ColumnSql(const ColumnDef& column, SqlEngine engine) {
    const QString type = SqlType(column, engine);
    return column.defaultSql ? type + " DEFAULT " + column.defaultSql : type;
}

namespace {

// An upgrade can thus look for "BLOB" on either engine, although PostgreSQL reports bytea. Types
// not listed here pass through in upper case.
QString sqliteWords(const QString& pgType, const QVariant& length) {
    if (pgType == "boolean")
        return "BOOLEAN";
    if (pgType == "bigint" || pgType == "integer" || pgType == "smallint")
        return "INTEGER";
    if (pgType == "bytea")
        return "BLOB";
    if (pgType == "character varying" || pgType == "character")
        return length.isNull() ? "VARCHAR" : QString("VARCHAR(%1)").arg(length.toInt());
    if (pgType == "text")
        return "TEXT";
    return pgType.toUpper();
}

} // namespace

// Keys are lower-cased, so look-ups must be too. A missing table is no error: the query returns no
// rows, the result is true and nothing is added to the types, which is how UpgradeJobTable
// recognises it. Entries already in the hash are not cleared.
bool DeclaredColumnTypes(QSqlDatabase& db, const QString& table, QHash<QString, QString>& types,
                         QString& error) {
    QSqlQuery info(db);
    info.setForwardOnly(true);
    bool ok;
    if (EngineOf(db) == SqlEngine::PostgreSQL) {
        ok = info.prepare("SELECT column_name, data_type, character_maximum_length "
                          "FROM information_schema.columns "
                          "WHERE table_schema = current_schema() AND table_name = ? "
                          "ORDER BY ordinal_position") &&
             (info.addBindValue(table), info.exec());
    } else {
        QString quoted = '"' + QString(table).replace('"', "\"\"") + '"';
        ok = info.exec("PRAGMA table_info(" + quoted + ")");
    }
    if (!ok) {
        error = QString::fromStdString(EngineText(info.lastError()));
        return false;
    }
    const bool pg = EngineOf(db) == SqlEngine::PostgreSQL;
    while (info.next()) {
        if (pg)
            types.insert(info.value(0).toString().toLower(),
                         sqliteWords(info.value(1).toString(), info.value(2)));
        else
            types.insert(info.value(1).toString().toLower(), info.value(2).toString());
    }
    return true;
}

// PostgreSQL's ctid is selected as text because PhysicalRowIdNumber parses its written form. It
// changes when the row is updated, so a number kept from before a write no longer finds the row.
QString PhysicalRowIdSelect(SqlEngine engine) {
    return engine == SqlEngine::PostgreSQL ? "ctid::text" : "rowid";
}

QString PhysicalRowIdColumn(SqlEngine engine) {
    return engine == SqlEngine::PostgreSQL ? "ctid" : "rowid";
}

qint64 PhysicalRowIdNumber(SqlEngine engine, const QVariant& value) {
    if (engine != SqlEngine::PostgreSQL)
        return value.toLongLong();
    // "(block,offset)": the offset within a block is below 2^16.
    const QStringList parts = value.toString().mid(1).chopped(1).split(',');
    // Text that is not a pair gives -1, which no valid pair produces.
    if (parts.size() != 2)
        return -1;
    // "(3,7)" becomes 3 * 65536 + 7 = 196615.
    return (parts[0].toLongLong() << 16) | (parts[1].toLongLong() & 0xffff);
}

QVariant PhysicalRowIdValue(SqlEngine engine, qint64 id) {
    if (engine != SqlEngine::PostgreSQL)
        return id;
    // The reverse of the packing: 196615 shifted right by 16 gives block 3, its low 16 bits give
    // offset 7, and the result is "(3,7)" again.
    return QString("(%1,%2)").arg(id >> 16).arg(id & 0xffff);
}
