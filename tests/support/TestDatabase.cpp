/*
 * Runs SQL for tests against the database of a folder, be it a server or an SQLite file. Each
 * helper passes a lambda to withConnection, which opens a connection for that one call, returns
 * the lambda's result and removes the connection again. Failures to connect or to run a statement
 * are thrown as std::runtime_error.
 */
#include "TestDatabase.h"

#include "CreateDatabase.h"
#include "shared/data/DatabaseUrl.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

void CreateTestDatabase(const std::string& folder) {
    CreateDatabase(QString::fromStdString(folder), std::nullopt);
}

namespace {
// `work` must return a value, and its queries must be gone when it returns, since the connection
// is closed right after.
template <typename F> auto withConnection(const std::string& folder, F&& work) {
    QString name = QUuid::createUuid().toString();
    // Declared before `db` and so destroyed after it, also when an exception is thrown: Qt wants
    // no handle left when a connection is removed.
    struct Remove {
        QString name;
        ~Remove() { QSqlDatabase::removeDatabase(name); }
    } remove{name};
    QSqlDatabase db;
    if (auto url = ReadDatabaseUrl(QString::fromStdString(folder + "/Data"))) {
        db = QSqlDatabase::addDatabase("QPSQL", name);
        std::string problem;
        if (!ConfigureServerConnection(db, *url, problem,
                                       PasswordFilePath(QString::fromStdString(folder + "/Data"))))
            throw std::runtime_error(problem);
    } else {
        db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(QString::fromStdString(folder + "/Data/scandor.db"));
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    }
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    auto result = work(db);
    db.close();
    db = QSqlDatabase();
    return result;
}
} // namespace

void ExecSql(const std::string& folder, const QString& sql) {
    withConnection(folder, [&](QSqlDatabase& db) {
        // Splits at every semicolon, even inside quotes, so no statement may contain one. No
        // transaction is opened here: statements before a failing one keep their effect.
        for (const QString& statement : sql.split(';', Qt::SkipEmptyParts)) {
            if (statement.trimmed().isEmpty())
                continue;
            QSqlQuery q(db);
            if (!q.exec(statement))
                throw std::runtime_error(q.lastError().text().toStdString() + ": " +
                                         statement.toStdString());
        }
        return 0;
    });
}

QVariant QuerySql(const std::string& folder, const QString& sql) {
    return withConnection(folder, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
        QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    });
}

std::string QueryPlan(const std::string& folder, QString sql, const QStringList& literals) {
    return withConnection(folder, [&](QSqlDatabase& db) {
        // Each literal replaces the first mark still left, so it goes in as raw SQL and text must
        // bring its own quotes.
        for (const QString& literal : literals)
            sql.replace(sql.indexOf('?'), 1, literal);
        const bool server = db.driverName() == "QPSQL";
        QSqlQuery q(db);
        if (!q.exec((server ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + sql))
            throw std::runtime_error(q.lastError().text().toStdString());
        std::string plan;
        // PostgreSQL returns the plan as a single column; SQLite has its description in the
        // fourth.
        while (q.next())
            plan += q.value(server ? 0 : 3).toString().toStdString() + "\n";
        return plan;
    });
}
