#include "shared/data/Database.h"

#include "shared/data/DataSetErrors.h"
#include "shared/data/Schema.h"
#include "shared/data/Table.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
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

QString TDatabase::FilePath() const { return directory_ + "/" + schema::DatabaseFileName; }

void TDatabase::Open() {
    if (Connected())
        return;
    if (!QFileInfo(directory_).isDir())
        throw EDataSetError("Datenbankverzeichnis " + directory_.toStdString() +
                            " existiert nicht");
    // SQLite would create a missing file; the set-up program alone creates
    // databases. mode=rw below closes the gap between this look and the open.
    if (!QFileInfo(FilePath()).isFile())
        throw EDataSetError("Datenbankdatei " + FilePath().toStdString() + " existiert nicht");

    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase("QSQLITE", connectionName_);
    if (!db.isValid())
        throw EDataSetError("Der SQLite-Treiber von Qt ist nicht installiert");
    QUrl url = QUrl::fromLocalFile(FilePath());
    url.setQuery("mode=rw");
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    // Another program may be writing; wait for it rather than fail.
    db.setConnectOptions("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000");
    if (!db.open()) {
        QSqlError error = db.lastError();
        throw EDataSetError(
            (error.databaseText().isEmpty() ? error.text() : error.databaseText()).toStdString());
    }
    if (AfterConnect)
        AfterConnect();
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
