#include "runner/Coordination.h"

#include "shared/data/Schema.h"
#include "shared/data/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The two-number keys of runner and job locks; file locks use one 64-bit
// number, which the server keeps apart from these.
constexpr int RunnerLockClass = 0x53434e52; // "SCNR"
constexpr int JobLockClass = 0x53434e4a;    // "SCNJ"

// FNV-1a over task and path: the same file gives the same key on every
// machine, whatever its compiler or byte order.
qint64 fileKey(int taskId, const std::string& path) {
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](unsigned char c) {
        hash ^= c;
        hash *= 1099511628211ull;
    };
    for (char c : std::to_string(taskId))
        add(static_cast<unsigned char>(c));
    add(0);
    for (char c : path)
        add(static_cast<unsigned char>(c));
    return static_cast<qint64>(hash);
}

ClaimResult tryLock(QSqlQuery& q) {
    if (!q.exec() || !q.next())
        return ClaimResult::Failed;
    return q.value(0).toBool() ? ClaimResult::Taken : ClaimResult::HeldElsewhere;
}

} // namespace

TCoordination::TCoordination(QString connectionName) : connection_(std::move(connectionName)) {}

bool TCoordination::Shared() const {
    return EngineOf(QSqlDatabase::database(connection_, false)) == SqlEngine::PostgreSQL;
}

ClaimResult TCoordination::ClaimFile(int taskId, const std::string& path) {
    if (!Shared())
        return ClaimResult::Taken;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("SELECT pg_try_advisory_lock(?)");
    q.addBindValue(fileKey(taskId, path));
    return tryLock(q);
}

bool TCoordination::HoldsFile(int taskId, const std::string& path) {
    if (!Shared())
        return true;
    const auto key = static_cast<std::uint64_t>(fileKey(taskId, path));
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(
        "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() "
        "AND granted AND classid = ? AND objid = ? AND objsubid = 1");
    q.addBindValue(static_cast<qlonglong>(key >> 32));
    q.addBindValue(static_cast<qlonglong>(key & 0xffffffffu));
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

void TCoordination::ReleaseFile(int taskId, const std::string& path) {
    if (!Shared())
        return;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("SELECT pg_advisory_unlock(?)");
    q.addBindValue(fileKey(taskId, path));
    q.exec();
}

ClaimResult TCoordination::ClaimJob(long long jobId) {
    if (!Shared())
        return ClaimResult::Taken;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("SELECT pg_try_advisory_lock(?, ?)");
    q.addBindValue(JobLockClass);
    q.addBindValue(static_cast<int>(jobId));
    return tryLock(q);
}

void TCoordination::ReleaseJob(long long jobId) {
    if (!Shared())
        return;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("SELECT pg_advisory_unlock(?, ?)");
    q.addBindValue(JobLockClass);
    q.addBindValue(static_cast<int>(jobId));
    q.exec();
}

bool TCoordination::LockRunner(long long runnerRowId) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("SELECT pg_try_advisory_lock(?, ?)");
    q.addBindValue(RunnerLockClass);
    q.addBindValue(static_cast<int>(runnerRowId));
    return tryLock(q) == ClaimResult::Taken;
}

bool TCoordination::RunnerAlive(const std::string& host, long pid) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QString("SELECT count(*) FROM \"%1\" r WHERE %2 AND r.\"Host\" = ? AND r.\"PID\" = ?")
                  .arg(schema::RunnerTableName, RunnerLockHeld("r")));
    q.addBindValue(QString::fromStdString(host));
    q.addBindValue(static_cast<qlonglong>(pid));
    // A runner whose state cannot be read counts as alive: taking over its
    // jobs on a guess could start a document twice.
    return !q.exec() || !q.next() || q.value(0).toInt() > 0;
}

QString RunnerLockHeld(const QString& runnerRow) {
    return QString("EXISTS (SELECT 1 FROM pg_locks l WHERE l.locktype = 'advisory' AND l.granted "
                   "AND l.classid = %1 AND l.objid::bigint = %2.\"ID\" AND l.objsubid = 2)")
        .arg(RunnerLockClass)
        .arg(runnerRow);
}

bool TCoordination::Ping(std::string& error) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    if (db.isOpen() && q.exec("SELECT 1") && q.next())
        return true;
    const QSqlError e = db.isOpen() ? q.lastError() : db.lastError();
    error = EngineText(e);
    if (error.empty())
        error = "not connected";
    return false;
}

TFileClaim::TFileClaim(TCoordination* coordination, int taskId, std::string path)
    : coordination_(coordination), taskId_(taskId), path_(std::move(path)) {
    if (coordination_)
        result_ = coordination_->ClaimFile(taskId_, path_);
}

TFileClaim::~TFileClaim() {
    if (coordination_ && result_ == ClaimResult::Taken)
        coordination_->ReleaseFile(taskId_, path_);
}

bool TFileClaim::stillHeld() const {
    return !coordination_ ||
           (result_ == ClaimResult::Taken && coordination_->HoldsFile(taskId_, path_));
}
