#include "runner/JobStore.h"

#include "shared/data/Schema.h"
#include "shared/data/SqlDialect.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <ctime>
#include <stdexcept>

namespace {

QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string text(const QVariant& v) {
    QByteArray bytes = v.toString().toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Arguments may hold any byte but NUL, as on a command line.
QByteArray joinArguments(const std::vector<std::string>& arguments) {
    QByteArray joined;
    for (const auto& a : arguments) {
        joined.append(a.data(), static_cast<qsizetype>(a.size()));
        joined.append('\0');
    }
    return joined;
}

std::vector<std::string> splitArguments(const QByteArray& joined) {
    std::vector<std::string> arguments;
    qsizetype start = 0;
    for (qsizetype i = 0; i < joined.size(); ++i)
        if (joined[i] == '\0') {
            arguments.emplace_back(joined.constData() + start, static_cast<size_t>(i - start));
            start = i + 1;
        }
    return arguments;
}

const char* columnList =
    "\"TaskID\", \"Source\", \"BackupPath\", \"Destination\", \"TiffPath\", "
    "\"InfoPath\", \"Program\", \"Arguments\", \"DefaultProgram\", \"FileMask\", "
    "\"ProcessID\", \"ProcessStart\", \"ExitStatus\", \"Attempts\", \"State\", "
    "\"Created\", \"Updated\", \"LastError\", \"Host\", \"RunnerPID\", \"BlankPageTol\", "
    "\"SourceIdentity\"";
const char* columnMarks = "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";

void bindColumns(QSqlQuery& q, const TJob& job) {
    q.addBindValue(job.taskId);
    q.addBindValue(text(job.source));
    q.addBindValue(text(job.backupPath));
    q.addBindValue(text(job.destination));
    q.addBindValue(text(job.tiffPath));
    q.addBindValue(text(job.infoPath));
    q.addBindValue(text(job.program));
    q.addBindValue(joinArguments(job.arguments));
    q.addBindValue(job.defaultProgram);
    q.addBindValue(job.fileMask);
    q.addBindValue(static_cast<qlonglong>(job.pid));
    q.addBindValue(static_cast<qlonglong>(job.processStart));
    q.addBindValue(job.exitStatus ? QVariant(*job.exitStatus) : QVariant());
    q.addBindValue(job.attempts);
    q.addBindValue(text(job.state));
    q.addBindValue(static_cast<qlonglong>(job.created));
    q.addBindValue(static_cast<qlonglong>(job.updated));
    q.addBindValue(text(job.lastError));
    q.addBindValue(text(job.host));
    q.addBindValue(static_cast<qlonglong>(job.runnerPid));
    q.addBindValue(job.blankPageTol);
    q.addBindValue(text(job.sourceIdentity));
}

QSqlDatabase database(const QString& connection) {
    return QSqlDatabase::database(connection, false);
}

void run(QSqlQuery& q) {
    if (!q.exec())
        throw std::runtime_error("Job: " + q.lastError().text().toStdString());
}

} // namespace

TJobStore::TJobStore(QString connectionName) : connection_(std::move(connectionName)) {}

TJob TJobStore::Add(TJob job) {
    job.created = job.updated = std::time(nullptr);
    QSqlDatabase db = database(connection_);
    QSqlQuery q(db);
    // PostgreSQL tells the new row's key only when asked for it.
    const bool returning = EngineOf(db) == SqlEngine::PostgreSQL;
    q.prepare(QString("INSERT INTO \"%1\" (%2) VALUES (%3)%4")
                  .arg(schema::JobTableName, columnList, columnMarks,
                       returning ? " RETURNING \"ID\"" : ""));
    bindColumns(q, job);
    run(q);
    job.id = returning ? (q.next() ? q.value(0).toLongLong() : 0) : q.lastInsertId().toLongLong();
    return job;
}

void TJobStore::Update(TJob& job) {
    job.updated = std::time(nullptr);
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QString("UPDATE \"%1\" SET (%2) = (%3) WHERE \"ID\" = ?")
                  .arg(schema::JobTableName, columnList, columnMarks));
    bindColumns(q, job);
    q.addBindValue(static_cast<qlonglong>(job.id));
    run(q);
}

void TJobStore::UpdateOrKeep(TJob& job) {
    try {
        Update(job);
    } catch (const std::exception&) {
        kept_.push_back(job);
    }
}

bool TJobStore::FlushKept() {
    while (!kept_.empty()) {
        try {
            Update(kept_.front());
        } catch (const std::exception&) {
            return false;
        }
        kept_.erase(kept_.begin());
    }
    return true;
}

bool TJobStore::IsKept(long long id) const {
    for (const auto& job : kept_)
        if (job.id == id)
            return true;
    return false;
}

namespace {

std::vector<TJob> readJobs(QSqlQuery& q) {
    run(q);
    std::vector<TJob> jobs;
    while (q.next()) {
        TJob job;
        int c = 0;
        job.id = q.value(c++).toLongLong();
        job.taskId = q.value(c++).toInt();
        job.source = text(q.value(c++));
        job.backupPath = text(q.value(c++));
        job.destination = text(q.value(c++));
        job.tiffPath = text(q.value(c++));
        job.infoPath = text(q.value(c++));
        job.program = text(q.value(c++));
        job.arguments = splitArguments(q.value(c++).toByteArray());
        job.defaultProgram = q.value(c++).toBool();
        job.fileMask = q.value(c++).toUInt();
        job.pid = static_cast<long>(q.value(c++).toLongLong());
        job.processStart = q.value(c++).toULongLong();
        const QVariant exit = q.value(c++);
        if (!exit.isNull())
            job.exitStatus = exit.toInt();
        job.attempts = q.value(c++).toInt();
        job.state = text(q.value(c++));
        job.created = q.value(c++).toLongLong();
        job.updated = q.value(c++).toLongLong();
        job.lastError = text(q.value(c++));
        job.host = text(q.value(c++));
        job.runnerPid = static_cast<long>(q.value(c++).toLongLong());
        job.blankPageTol = q.value(c++).toInt();
        job.sourceIdentity = text(q.value(c++));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

} // namespace

std::vector<TJob> TJobStore::InState(const std::string& state) const {
    QSqlQuery q(database(connection_));
    q.prepare(QString("SELECT \"ID\", %2 FROM \"%1\" WHERE \"State\" = ? ORDER BY \"ID\"")
                  .arg(schema::JobTableName, columnList));
    q.addBindValue(text(state));
    return readJobs(q);
}

std::optional<TJob> TJobStore::Get(long long id) const {
    QSqlQuery q(database(connection_));
    q.prepare(QString("SELECT \"ID\", %2 FROM \"%1\" WHERE \"ID\" = ?")
                  .arg(schema::JobTableName, columnList));
    q.addBindValue(id);
    auto jobs = readJobs(q);
    if (jobs.empty())
        return std::nullopt;
    return std::move(jobs.front());
}

bool TJobStore::HandedOff(int taskId, const std::string& source,
                          const std::string& identity) const {
    QSqlQuery q(database(connection_));
    q.prepare(QString("SELECT count(*) FROM \"%1\" WHERE \"Source\" = ? AND \"TaskID\" = ? "
                      "AND \"SourceIdentity\" = ?")
                  .arg(schema::JobTableName));
    q.addBindValue(text(source));
    q.addBindValue(taskId);
    q.addBindValue(text(identity));
    run(q);
    return q.next() && q.value(0).toInt() > 0;
}

void TJobStore::NoteExit(const std::string& host, long runnerPid, long pid, int exitStatus) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(
        QString("UPDATE \"%1\" SET \"ExitStatus\" = ? WHERE \"State\" = 'running' AND \"Host\" = ? "
                "AND \"RunnerPID\" = ? AND \"ProcessID\" = ?")
            .arg(schema::JobTableName));
    q.addBindValue(exitStatus);
    q.addBindValue(text(host));
    q.addBindValue(static_cast<qlonglong>(runnerPid));
    q.addBindValue(static_cast<qlonglong>(pid));
    run(q);
}
