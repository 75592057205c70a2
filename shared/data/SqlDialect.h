#pragma once
// The few places where SQLite and PostgreSQL speak differently, so that the
// tables, their columns and every statement of the programs are the same on
// both engines.
#include "shared/data/Field.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <string>

class QSqlError;
struct ColumnDef;

enum class SqlEngine { SQLite, PostgreSQL };

SqlEngine EngineOf(const QSqlDatabase& db);

// The engine's own words for an error (Qt's when it has none), without the
// line end a server's message comes with.
std::string EngineText(const QSqlError& error);

// SQL type of a column: AutoInc is the engine's self-counting key, Integer
// 64 bits wide on both.
QString SqlType(const ColumnDef& column, SqlEngine engine);
// The type and, where the column has one, its default: what CREATE TABLE and
// ADD COLUMN write.
QString ColumnSql(const ColumnDef& column, SqlEngine engine);

// The declared type of each column of a table (names in lower case), in
// SQLite's words on both engines (INTEGER, BOOLEAN, BLOB, VARCHAR(n)), so
// that one rule maps them to field kinds. Empty when the table is missing;
// false with the engine's message when the query fails.
bool DeclaredColumnTypes(QSqlDatabase& db, const QString& table, QHash<QString, QString>& types,
                         QString& error);

// How a row of a table without a key of its own is found again: SQLite's
// rowid, PostgreSQL's ctid (which a row keeps until it is written; a table
// of that kind is read again after every write).
QString PhysicalRowIdSelect(SqlEngine engine);
QString PhysicalRowIdColumn(SqlEngine engine);
// The row id as read by PhysicalRowIdSelect, as a number, and back as the
// value that the column is compared with.
qint64 PhysicalRowIdNumber(SqlEngine engine, const QVariant& value);
QVariant PhysicalRowIdValue(SqlEngine engine, qint64 id);
