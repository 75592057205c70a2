#include "shared/data/Database.h"

#include "shared/data/DataSetErrors.h"
#include "shared/data/DatabaseUrl.h"
#include "shared/data/Schema.h"
#include "shared/data/SqlDialect.h"
#include "shared/data/Table.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

TDatabase::TDatabase(QString connectionName) : connectionName_(std::move(connectionName)) {}

TDatabase::~TDatabase() {
    // The tables may be gone already (they are declared after the database
    // in the data module): only the connection is closed here.
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::database(connectionName_, false).close();
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
}

QString TDatabase::FilePath() const {
    return directory_ + "/" + schema::DatabaseFileName;
}

void TDatabase::Open() {
    if (Connected())
        return;
    if (!QFileInfo(directory_).isDir())
        throw EDataSetError("Datenbankverzeichnis " + directory_.toStdString() +
                            " existiert nicht");
    if (auto url = ReadDatabaseUrl(directory_))
        openServer(*url);
    else
        openFile();
    if (AfterConnect)
        AfterConnect();
}

QSqlDatabase TDatabase::connection(const char* driver) {
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.driverName() == driver)
            return db;
        QSqlDatabase::removeDatabase(connectionName_);
    }
    return QSqlDatabase::addDatabase(driver, connectionName_);
}

void TDatabase::openFile() {
    // SQLite would create a missing file; the set-up program alone creates
    // databases. mode=rw (or ro) below closes the gap between this look and
    // the open.
    if (!QFileInfo(FilePath()).isFile())
        throw EDataSetError("Datenbankdatei " + FilePath().toStdString() + " existiert nicht");
    QSqlDatabase db = connection("QSQLITE");
    if (!db.isValid())
        throw EDataSetError("Der SQLite-Treiber von Qt ist nicht installiert");
    QUrl url = QUrl::fromLocalFile(FilePath());
    const bool readOnly = access_ == DataAccess::ReadOnly;
    url.setQuery(readOnly ? "mode=ro" : "mode=rw");
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    // Another program may be writing; wait for it rather than fail.
    db.setConnectOptions(QString("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000") +
                         (readOnly ? ";QSQLITE_OPEN_READONLY" : ""));
    if (!db.open())
        throw EDataSetError(EngineText(db.lastError()));
}

void TDatabase::openServer(const QString& url) {
    QSqlDatabase db = connection("QPSQL");
    if (!db.isValid())
        throw EDataSetError("Der PostgreSQL-Treiber von Qt ist nicht installiert");
    std::string problem;
    if (!ConfigureServerConnection(db, url, problem, PasswordFilePath(directory_)))
        throw EDataSetError(problem);
    if (!db.open())
        throw EDataSetError(EngineText(db.lastError()));
    // The server's notices (a table that exists already, ...) would go
    // to standard error, between the runner's lines.
    QSqlQuery quiet(db);
    quiet.exec("SET client_min_messages TO WARNING");
    // A machine that loses power or its network sends nothing more: without
    // probes of the server's own, the server keeps the dead program's session,
    // and with it a runner's lock and its claims, until the system's
    // keepalive gives up (hours). The client's settings above do not reach
    // the server's side. A server older than one setting leaves it out.
    for (const char* setting : {"SET tcp_keepalives_idle = 10", "SET tcp_keepalives_interval = 5",
                                "SET tcp_keepalives_count = 3", "SET tcp_user_timeout = 30000",
                                "SET client_connection_check_interval = 10000"})
        quiet.exec(setting);
}
bool TDatabase::Connected() const {
    return QSqlDatabase::contains(connectionName_) &&
           QSqlDatabase::database(connectionName_, false).isOpen();
}

void TDatabase::CloseDataSets() {
    for (TTable* table : tables_)
        table->Close();
}

void TDatabase::Close() {
    if (!QSqlDatabase::contains(connectionName_))
        return;
    CloseDataSets();
    QSqlDatabase::database(connectionName_, false).close();
}

void TDatabase::RegisterTable(TTable& table) {
    table.SetConnectionName(connectionName_);
    tables_.push_back(&table);
}
