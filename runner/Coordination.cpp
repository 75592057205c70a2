#include "runner/Coordination.h"

#include "shared/data/Schema.h"

#include <algorithm>

namespace {

// The two-number keys of runner and job locks; file locks use one 64-bit
// number, which the server keeps apart from these.
constexpr int RunnerLockClass = 0x53434e52; // "SCNR"
constexpr int JobLockClass = 0x53434e4a;    // "SCNJ"

// FNV-1a over task and path bytes: the same file gives the same key on
// every machine, whatever its compiler or byte order.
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

QVariantList jobKey(long long jobId) {
    return {JobLockClass, static_cast<int>(jobId)};
}

// The rows of pg_locks for the lock of the runner whose row key is the SQL
// expression `rowKey`. Advisory locks belong to a database: the same key
// may be held by a runner of another database on the same server.
QString runnerLockRows(const QString& rowKey) {
    return QString("l.locktype = 'advisory' AND l.granted AND l.database = (SELECT oid FROM "
                   "pg_database WHERE datname = current_database()) AND l.classid = %1 AND "
                   "l.objid::bigint = %2 AND l.objsubid = 2")
        .arg(RunnerLockClass)
        .arg(rowKey);
}

} // namespace

TCoordination::TCoordination(const TSqlSession& sql, const LogSink& log, TNotices& notices)
    : sql_(sql), log_(log), notices_(notices) {}

TClaim TCoordination::tryLock(const QString& sql, const QVariantList& key) {
    try {
        const auto granted = sql_.Single(sql, key);
        if (!granted)
            return {ClaimResult::Failed, "no answer"};
        return {granted->toBool() ? ClaimResult::Taken : ClaimResult::HeldElsewhere, {}};
    } catch (const ESqlError& e) {
        return {ClaimResult::Failed, e.what()};
    }
}

void TCoordination::unlock(const QString& sql, const QVariantList& key) {
    try {
        sql_.Run(sql, key);
    } catch (const ESqlError& e) {
        WriteLogOnce(log_, notices_, std::string("A claim could not be given back: ") + e.what());
    }
}

TClaim TCoordination::ClaimFile(int taskId, const std::string& path) {
    if (!Shared())
        return {};
    return tryLock("SELECT pg_try_advisory_lock(?)", {fileKey(taskId, path)});
}

bool TCoordination::HoldsFile(int taskId, const std::string& path) {
    if (!Shared())
        return true;
    const auto key = static_cast<std::uint64_t>(fileKey(taskId, path));
    try {
        const auto held = sql_.Single(
            "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = "
            "pg_backend_pid() AND granted AND classid = ? AND objid = ? AND objsubid = 1",
            {static_cast<qlonglong>(key >> 32), static_cast<qlonglong>(key & 0xffffffffu)});
        return held && held->toInt() > 0;
    } catch (const ESqlError&) {
        return false; // the caller keeps the file and says why
    }
}

void TCoordination::ReleaseFile(int taskId, const std::string& path) {
    if (Shared())
        unlock("SELECT pg_advisory_unlock(?)", {fileKey(taskId, path)});
}

TClaim TCoordination::ClaimJob(long long jobId) {
    if (!Shared())
        return {};
    return tryLock("SELECT pg_try_advisory_lock(?, ?)", jobKey(jobId));
}

void TCoordination::ReleaseJob(long long jobId) {
    if (Shared())
        unlock("SELECT pg_advisory_unlock(?, ?)", jobKey(jobId));
}

TClaim TCoordination::LockRunner(long long runnerRowId) {
    return tryLock("SELECT pg_try_advisory_lock(?, ?)",
                   {RunnerLockClass, static_cast<int>(runnerRowId)});
}

bool TCoordination::HoldsRunnerLock(long long runnerRowId) {
    try {
        const auto held = sql_.Single(
            QString("SELECT count(*) FROM pg_locks l WHERE %1 AND l.pid = pg_backend_pid()")
                .arg(runnerLockRows("?")),
            {static_cast<qlonglong>(runnerRowId)});
        return held && held->toInt() > 0;
    } catch (const ESqlError&) {
        return false;
    }
}

int TCoordination::EndOtherHoldersOfRunnerLock(long long runnerRowId) {
    QSqlQuery q = sql_.Run(QString("SELECT pg_terminate_backend(l.pid) FROM pg_locks l WHERE %1 "
                                   "AND l.pid <> pg_backend_pid()")
                               .arg(runnerLockRows("?")),
                           {static_cast<qlonglong>(runnerRowId)});
    int ended = 0;
    while (q.next())
        ended += q.value(0).toBool();
    return ended;
}

bool TCoordination::OwnerAlive(const TJob& job, long graceSeconds) {
    try {
        // Jobs of earlier versions name their runner by host and process.
        const auto alive =
            job.runnerId > 0
                ? sql_.Single(QString("SELECT count(*) FROM %1 r WHERE r.\"ID\" = ? AND %2")
                                  .arg(Quoted(schema::RunnerTableName),
                                       RunnerAliveSql(sql_, "r", graceSeconds)),
                              {static_cast<qlonglong>(job.runnerId)})
                : sql_.Single(QString("SELECT count(*) FROM %1 r WHERE %2 AND r.\"Host\" = ? "
                                      "AND r.\"PID\" = ?")
                                  .arg(Quoted(schema::RunnerTableName),
                                       RunnerAliveSql(sql_, "r", graceSeconds)),
                              {TextValue(job.host), static_cast<qlonglong>(job.runnerPid)});
        return !alive || alive->toInt() > 0;
    } catch (const ESqlError&) {
        return true;
    }
}

QString RunnerLockHeld(const QString& runnerRow) {
    return QString("EXISTS (SELECT 1 FROM pg_locks l WHERE %1)")
        .arg(runnerLockRows(runnerRow + ".\"ID\""));
}

QString RunnerAliveSql(const TSqlSession& sql, const QString& runnerRow, long graceSeconds) {
    // A server that started anew within the grace has not yet heard from the
    // runners that are reconnecting to it: the signs of life they gave its
    // previous run prove nothing either way.
    return QString("(%1 OR COALESCE(%2.\"Heartbeat\", 0) >= %3 - %4 OR "
                   "pg_postmaster_start_time() >= now() - make_interval(secs => %4))")
        .arg(RunnerLockHeld(runnerRow), runnerRow, sql.NowSql())
        .arg(graceSeconds);
}

long RunnerGraceSeconds(int waitForNextRun) {
    // Its pauses grow to WaitForNextRun, a try to connect takes up to 10 s,
    // and then it writes its sign of life before its next pass.
    return 2L * std::max(1, waitForNextRun) + 30;
}

TFileClaim::TFileClaim(TCoordination* coordination, int taskId, std::string path)
    : coordination_(coordination), taskId_(taskId), path_(std::move(path)) {
    if (coordination_)
        claim_ = coordination_->ClaimFile(taskId_, path_);
}

TFileClaim::~TFileClaim() {
    if (coordination_ && claim_.result == ClaimResult::Taken)
        coordination_->ReleaseFile(taskId_, path_);
}

bool TFileClaim::stillHeld() const {
    return !coordination_ ||
           (claim_.result == ClaimResult::Taken && coordination_->HoldsFile(taskId_, path_));
}
