#include "shared/data/SqlSession.h"

#include <QSqlError>
#include <QStringList>

namespace {

ESqlError failure(const QSqlError& error) {
    return ESqlError(EngineText(error), SqlErrorKind(error));
}

} // namespace

ESqlError::Kind SqlErrorKind(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    // Without a code of the engine only the driver's error type tells (Qt's
    // SQLite driver calls every failed statement a connection error, so the
    // code comes first).
    if (code.isEmpty())
        return error.type() == QSqlError::ConnectionError ? ESqlError::Kind::ConnectionLost
                                                          : ESqlError::Kind::Other;
    if (code.size() == 5) {
        // PostgreSQL's SQLSTATE: class 08 connection exceptions, 57P0x the
        // server going down, 23 integrity rules, 40 rollbacks (deadlock,
        // serialization) and 55P03 a lock not available.
        if (code.startsWith("08") || code == "57P01" || code == "57P02" || code == "57P03")
            return ESqlError::Kind::ConnectionLost;
        if (code.startsWith("23"))
            return ESqlError::Kind::Constraint;
        if (code.startsWith("40") || code == "55P03")
            return ESqlError::Kind::Busy;
        return ESqlError::Kind::Other;
    }
    // SQLite's result code (never five digits); the low byte is its
    // primary code.
    bool numeric = false;
    const int number = code.toInt(&numeric);
    if (!numeric)
        return ESqlError::Kind::Other;
    switch (number & 0xff) {
    case 14: // SQLITE_CANTOPEN
        return ESqlError::Kind::ConnectionLost;
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return ESqlError::Kind::Busy;
    case 19: // SQLITE_CONSTRAINT
        return ESqlError::Kind::Constraint;
    default:
        return ESqlError::Kind::Other;
    }
}

TSqlSession::TSqlSession(QString connectionName) : connection_(std::move(connectionName)) {}

QSqlDatabase TSqlSession::Database() const {
    return QSqlDatabase::database(connection_, false);
}

SqlEngine TSqlSession::Engine() const {
    return EngineOf(Database());
}

bool TSqlSession::Shared() const {
    return Engine() == SqlEngine::PostgreSQL;
}

QString TSqlSession::NowSql() const {
    return Shared() ? "CAST(EXTRACT(EPOCH FROM now()) AS BIGINT)"
                    : "CAST(strftime('%s', 'now') AS INTEGER)";
}

QSqlQuery TSqlSession::Run(const QString& sql, const QVariantList& values) const {
    QSqlDatabase db = Database();
    if (!db.isOpen())
        throw ESqlError("not connected to the database", ESqlError::Kind::ConnectionLost);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw failure(query.lastError());
    for (const auto& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw failure(query.lastError());
    return query;
}

void TSqlSession::Execute(const QString& sql) const {
    QSqlDatabase db = Database();
    if (!db.isOpen())
        throw ESqlError("not connected to the database", ESqlError::Kind::ConnectionLost);
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw failure(query.lastError());
}

void TSqlSession::Begin() const {
    // SQLite takes the write lock at once, so that two writers wait for
    // each other at the start instead of one failing in the middle.
    Execute(Shared() ? "BEGIN" : "BEGIN IMMEDIATE");
}

void TSqlSession::Commit() const {
    Execute("COMMIT");
}

void TSqlSession::Rollback() const noexcept {
    try {
        Execute("ROLLBACK");
    } catch (const ESqlError&) {
        // A connection that is gone took the transaction with it.
    }
}

std::optional<QVariant> TSqlSession::Single(const QString& sql, const QVariantList& values) const {
    QSqlQuery query = Run(sql, values);
    if (!query.next())
        return std::nullopt;
    return query.value(0);
}

qint64 TSqlSession::Insert(const QString& table, const QStringList& columns,
                           const QVariantList& values) const {
    QStringList names, marks;
    for (const auto& column : columns) {
        names << Quoted(column);
        marks << "?";
    }
    QString sql = QString("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Quoted(table), names.join(", "), marks.join(", "));
    // PostgreSQL tells the new row's key only when asked for it.
    if (Shared()) {
        sql += " RETURNING \"ID\"";
        QSqlQuery query = Run(sql, values);
        if (!query.next())
            throw ESqlError("no key returned for the new row of " + table.toStdString());
        return query.value(0).toLongLong();
    }
    return Run(sql, values).lastInsertId().toLongLong();
}

std::optional<ESqlError> TSqlSession::Ping() const {
    try {
        if (Single("SELECT 1"))
            return std::nullopt;
        return ESqlError("no answer", ESqlError::Kind::ConnectionLost);
    } catch (const ESqlError& e) {
        // A connection that never opened has its reason on the database.
        if (const QSqlDatabase db = Database(); !db.isOpen() && db.lastError().isValid())
            return ESqlError(EngineText(db.lastError()), ESqlError::Kind::ConnectionLost);
        if (std::string(e.what()).empty())
            return ESqlError("not connected", ESqlError::Kind::ConnectionLost);
        return e;
    }
}

QString Quoted(const QString& name) {
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

QVariant BytesValue(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string BytesOf(const QVariant& value) {
    // A row of an older database may still hold the name as text.
    const QByteArray bytes =
        value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QVariant TextValue(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string TextOf(const QVariant& value) {
    const QByteArray bytes = value.toString().toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
