#pragma once
// The one way the runner's own tables (jobs, runners, file claims, status)
// are read and written: a statement is prepared, its values bound in order,
// run and read on the connection of the data module, the same on SQLite and
// PostgreSQL. Every failure becomes an ESqlError carrying the engine's own
// words; whether the failure costs a file, a line or nothing is the caller's
// decision, never an ignored result.
#include "shared/data/SqlDialect.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <stdexcept>
#include <string>

class ESqlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TSqlSession {
  public:
    // Works on the open connection of that name; owns nothing.
    explicit TSqlSession(QString connectionName);

    const QString& ConnectionName() const { return connection_; }
    QSqlDatabase Database() const;
    SqlEngine Engine() const;
    // True when several runners may work on the database at once: on a
    // PostgreSQL server every runner does, on a SQLite file only one.
    bool Shared() const;

    // Runs one statement with `values` bound to its ? marks in order and
    // returns it positioned before its first row. Throws ESqlError.
    QSqlQuery Run(const QString& sql, const QVariantList& values = {}) const;
    // Runs a statement that takes no values and cannot be prepared on every
    // engine (tables, indexes, transactions). Throws ESqlError.
    void Execute(const QString& sql) const;
    // The first column of the first row; nothing when there is no row.
    // Throws ESqlError.
    std::optional<QVariant> Single(const QString& sql, const QVariantList& values = {}) const;
    // Inserts one row and returns its new key (column "ID"). Throws ESqlError.
    qint64 Insert(const QString& table, const QStringList& columns,
                  const QVariantList& values) const;
    // A cheap round trip: false, with the engine's words, when the
    // connection is gone.
    bool Ping(std::string& error) const;

    // The database's own time in seconds since 1970, as an SQL expression:
    // the one clock that every runner of a shared database reads alike.
    QString NowSql() const;

  private:
    QString connection_;
};

// A table or column name as SQL writes it.
QString Quoted(const QString& name);

// File names are bytes: stored as they are, read back as they were.
QVariant BytesValue(const std::string& bytes);
std::string BytesOf(const QVariant& value);
// Texts (states, hosts, messages) are UTF-8; bytes that are not become
// U+FFFD, as a window or a log line would show them.
QVariant TextValue(const std::string& text);
std::string TextOf(const QVariant& value);
