#pragma once
// The one way the runner's own tables (jobs, runners, file claims, status)
// are read and written: a statement is prepared, its values bound in order,
// run and read on the connection of the data module, the same on SQLite and
// PostgreSQL. Every failure becomes an ESqlError carrying the engine's own
// words; whether the failure costs a file, a line or nothing is the caller's
// decision, never an ignored result.
#include "shared/data/SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <stdexcept>
#include <string>

// A statement that failed, with the engine's words and what kind of failure
// it was, read from the driver's error type and code, never from its words.
class ESqlError : public std::runtime_error {
  public:
    enum class Kind {
        ConnectionLost, // the connection is gone or was never made
        Busy,           // a lock of another session, a deadlock: try again later
        Constraint,     // the row breaks a rule of the table (a key taken, a check)
        Other,
    };
    explicit ESqlError(const std::string& message, Kind kind = Kind::Other)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// The kind of a failure the driver reported.
ESqlError::Kind SqlErrorKind(const QSqlError& error);

// An answer that may not be known: a question asked of a database that did
// not answer is neither yes nor no.
enum class Answer { Yes, No, Unknown };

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
    // A cheap round trip: nothing when the database answers, else the
    // failure (ConnectionLost when no answer came).
    std::optional<ESqlError> Ping() const;

    // Runs `work` in one transaction: committed when it returns, rolled back
    // when it throws (the error passes on). Throws ESqlError when the
    // transaction cannot be begun or committed.
    template <class Work> void InTransaction(Work&& work) const {
        Begin();
        try {
            work();
        } catch (...) {
            Rollback();
            throw;
        }
        Commit();
    }

    // The database's own time in seconds since 1970, as an SQL expression:
    // the one clock that every runner of a shared database reads alike.
    QString NowSql() const;

  private:
    void Begin() const;
    void Commit() const;
    void Rollback() const noexcept;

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
