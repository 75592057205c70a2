#include "shared/data/SqlSession.h"

#include <QSqlError>
#include <QStringList>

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
        throw ESqlError("not connected to the database");
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw ESqlError(EngineText(query.lastError()));
    for (const auto& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw ESqlError(EngineText(query.lastError()));
    return query;
}

void TSqlSession::Execute(const QString& sql) const {
    QSqlDatabase db = Database();
    if (!db.isOpen())
        throw ESqlError("not connected to the database");
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw ESqlError(EngineText(query.lastError()));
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

bool TSqlSession::Ping(std::string& error) const {
    try {
        if (Single("SELECT 1"))
            return true;
        error = "no answer";
    } catch (const ESqlError& e) {
        error = e.what();
        // A connection that never opened has its reason on the database.
        if (const QSqlDatabase db = Database(); !db.isOpen() && db.lastError().isValid())
            error = EngineText(db.lastError());
    }
    if (error.empty())
        error = "not connected";
    return false;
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
