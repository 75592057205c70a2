#include "CreateDatabase.h"

#include "platform/DurableFile.h"
#include "platform/Terminal.h"
#include "shared/data/DatabaseUrl.h"
#include "shared/data/Schema.h"
#include "shared/data/SqlSession.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the tables, the config row and the task in one transaction, so
// that a failed set-up leaves no half-made database.
void fill(QSqlDatabase& db, const std::optional<DemoTask>& task) {
    const TSqlSession sql(db.connectionName());
    const SqlEngine engine = sql.Engine();
    // Must come before the transaction, since SQLite cannot switch to WAL inside one. The mode is
    // stored in the file, so later connections find it set.
    if (engine == SqlEngine::SQLite)
        sql.Execute("PRAGMA journal_mode=WAL");
    // Both engines undo CREATE TABLE on a rollback, so an error in the last INSERT takes the
    // tables away again too.
    sql.InTransaction([&] {
        sql.Execute(schema::CreateTableSql(schema::TaskTableName, schema::TaskColumns(), engine));
        sql.Execute(
            QString("CREATE INDEX \"TaskID\" ON \"%1\" (\"ID\")").arg(schema::TaskTableName));
        sql.Execute(
            schema::CreateTableSql(schema::ConfigTableName, schema::ConfigColumns(), engine));
        for (const auto& statement : schema::RunnerTablesSql(engine))
            sql.Execute(statement);
        // A pass every 10 seconds, a second between files, the built-in OCR.
        sql.Execute(QString("INSERT INTO \"%1\" (\"WaitForNextRun\", \"WaitFoNextFile\", "
                            "\"OcrAppName\", \"OcrAppPath\", \"OcrAppParam\", \"TempDir\", "
                            "\"UseExOCR\") VALUES (10, 1, '', '', '', '', FALSE)")
                        .arg(schema::ConfigTableName));
        // The folders are bound and not pasted into the statement, so a quote in a path stays part
        // of the path.
        if (task)
            sql.Run(QString("INSERT INTO \"%1\" (\"Aktiv\", \"Source\", \"Destination\", "
                            "\"Backup\", \"PDFA1\", \"FileLiveTime\", \"BlankPageDel\", "
                            "\"BlankPageTol\", \"BackupDateDir\", \"PDFTextIgnore\") "
                            "VALUES (TRUE, ?, ?, ?, FALSE, 0, FALSE, 24, FALSE, FALSE)")
                        .arg(schema::TaskTableName),
                    {task->source, task->destination, task->backup});
    });
}

// Fills the empty file at `path` with a new database.
void build(const QString& path, const std::optional<DemoTask>& task) {
    const QString connection = "ScandorSetup";
    {
        // The handle lives in a block of its own, because removeDatabase wants no QSqlDatabase
        // left that still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        fill(db, task);
        // Closing the last connection moves the WAL content into the main file. The caller renames
        // that file alone, so it has to be complete by then.
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

CreateResult CreateDatabase(const QString& folder, const std::optional<DemoTask>& task) {
    QDir dataDir(folder + "/Data");
    QString path = dataDir.filePath(schema::DatabaseFileName);
    // Spares the work when the database is there already; one that appears after this check is
    // caught by the commit below.
    if (QFileInfo::exists(path))
        return CreateResult::AlreadyExists;
    if (!dataDir.mkpath("."))
        throw std::runtime_error("cannot create the folder " + dataDir.path().toStdString());
    // Built under a temporary name and given its name only when complete,
    // so a failed set-up never leaves half a database. SQLite's own rights
    // for a new database file.
    const std::string target = path.toStdString();
    platform::DurableFile file(target, std::string(".") + schema::DatabaseFileName + ".new-", 0644);
    if (!file)
        throw std::runtime_error("cannot create the database in " + dataDir.path().toStdString() +
                                 ": " + std::strerror(errno));
    const QString temp = QString::fromStdString(file.temporaryPath());
    try {
        build(temp, task);
    } catch (...) {
        // The journal files a failed build may leave; the database file
        // itself goes with `file`.
        QFile::remove(temp + "-wal");
        QFile::remove(temp + "-shm");
        throw;
    }
    // The target may have been taken by another set-up in the meantime. That database then stays
    // and the answer is the same as for one found at the start.
    switch (file.commit()) {
    case platform::RenameResult::Renamed:
        return CreateResult::Created;
    case platform::RenameResult::TargetExists:
        return CreateResult::AlreadyExists;
    case platform::RenameResult::Failed:
        break;
    }
    throw std::runtime_error("cannot name the database " + target);
}

namespace {

// The running program (root) gives the files it makes in the Data folder
// to the folder's owner, the service user that reads them.
void giveToDataOwner(const QString& dataFolder, const QString& path) {
    if (::geteuid() != 0)
        return;
    struct stat folder {};
    if (::stat(QFile::encodeName(dataFolder).constData(), &folder) != 0)
        return;
    if (::chown(QFile::encodeName(path).constData(), folder.st_uid, folder.st_gid) != 0)
        throw std::runtime_error("cannot give " + path.toStdString() +
                                 " to the owner of its folder: " + std::strerror(errno));
}

// The installation's password file: the one line that gives the server's
// password to the URL's server, database and user, readable by its owner
// only (libpq ignores a file that others may read).
void writePasswordFile(const QString& dataFolder, const TDatabaseUrl& parts,
                       const QString& password) {
    if (password.contains('\n') || password.contains('\r'))
        throw std::runtime_error("the password holds a line break");
    const QString path = PasswordFilePath(dataFolder);
    QSaveFile file(path);
    const QByteArray text = QByteArray::fromStdString(PasswordFileLine(parts, password));
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    giveToDataOwner(dataFolder, path);
}

bool needsPassword(const std::string& problem) {
    return problem.find("no password supplied") != std::string::npos;
}

} // namespace

CreateResult CreateServerDatabase(const QString& folder, const QString& url,
                                  const std::optional<DemoTask>& task) {
    std::string problem;
    const auto parts = ParseDatabaseUrl(url, problem);
    if (!parts)
        throw std::runtime_error(problem);
    // The ini gets the URL without its password, which goes into the
    // password file; what the programs will read back must be that URL.
    const QString stored = UrlWithoutPassword(url);
    if (stored.contains('\n') || stored.contains('\r') || UrlAsRead(stored) != stored)
        throw std::runtime_error("the database URL would not be read back as given (blanks or "
                                 "quotes around it, or a line break): " +
                                 RedactedUrl(url).toStdString());
    QDir dataDir(folder + "/Data");
    if (!dataDir.mkpath("."))
        throw std::runtime_error("cannot create the folder " + dataDir.path().toStdString());
    // The password: in the URL, in PGPASSWORD, or asked for at the terminal
    // when the server wants one that nothing gives; without any, the
    // installation's password file (or libpq's own) is used as it is.
    QString password = parts->password;
    if (password.isEmpty())
        password = qEnvironmentVariable("PGPASSWORD");
    const QString connection = "ScandorSetupServer";
    CreateResult result = CreateResult::Created;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
        if (!db.isValid())
            problem = "The PostgreSQL driver of Qt is not installed";
        else if (ConfigureServerConnection(db, url, problem, PasswordFilePath(dataDir.path()))) {
            db.setPassword(password);
            if (!db.open())
                problem = db.lastError().text().trimmed().toStdString();
            if (!db.isOpen() && password.isEmpty() && needsPassword(problem))
                if (auto typed = platform::readSecretFromTerminal(
                        "Password for " + RedactedUrl(stored).toStdString() + ": ")) {
                    password = QString::fromStdString(*typed);
                    db.setPassword(password);
                    problem.clear();
                    if (!db.open())
                        problem = db.lastError().text().trimmed().toStdString();
                }
        }
        if (problem.empty()) {
            // The server's notices (an index not there to drop) would go to
            // standard error between the set-up's own lines.
            QSqlQuery(db).exec("SET client_min_messages TO WARNING");
            QHash<QString, QString> columns;
            QString error;
            if (!DeclaredColumnTypes(db, schema::TaskTableName, columns, error))
                problem = error.toStdString();
            else if (!columns.isEmpty())
                result = CreateResult::AlreadyExists;
            else
                try {
                    fill(db, task);
                } catch (const std::exception& e) {
                    problem = e.what();
                }
        }
        db.close();
        if (!problem.empty()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            throw std::runtime_error(problem);
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!password.isEmpty())
        writePasswordFile(dataDir.path(), *parts, password);
    WriteDatabaseIni(dataDir.path(), stored);
    giveToDataOwner(dataDir.path(), dataDir.path() + "/" + DatabaseIniName);
    if (ReadDatabaseUrl(dataDir.path()) != stored)
        throw std::runtime_error("the database URL written to " + dataDir.path().toStdString() +
                                 "/" + DatabaseIniName + " does not read back as given");
    return result;
}
