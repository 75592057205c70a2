#pragma once
// A real database file for tests, in <folder>/Data, made by the set-up code.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>

// Creates the database as the set-up program does (with its config row).
void CreateTestDatabase(const std::string& folder);
// Runs SQL statements on the database of <folder>/Data (the SQLite file, or
// the server its scandor.ini names) (a connection of
// its own, closed afterwards); throws on failure.
void ExecSql(const std::string& folder, const QString& sql);
// Reads one value (first column of the first row); null when no row.
QVariant QuerySql(const std::string& folder, const QString& sql);
// How the database would run `sql` (EXPLAIN QUERY PLAN on SQLite, EXPLAIN
// on a server), a line per step; its '?' marks are replaced by `literals`
// in turn.
std::string QueryPlan(const std::string& folder, QString sql, const QStringList& literals);
