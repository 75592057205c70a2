/*
 * Turns files, jobs and runners into advisory lock keys and takes, checks and returns those locks
 * over one database session. File and job claims first ask Shared() and are granted without a
 * query when it is false; the runner lock goes to the server regardless. TFileClaim ties a file
 * claim to a scope: it claims on construction, can be asked again before a step that cannot be
 * undone, and releases on destruction. Database errors become Failed or Unknown, except in
 * EndOtherHoldersOfRunnerLock, which lets them through.
 */
#include "runner/Coordination.h"

#include "shared/data/Schema.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The two-number keys of runner and job locks; file locks use one 64-bit
// number, which the server keeps apart from these.
constexpr int JobLockClass = 0x53434e4a; // "SCNJ"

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
    // The zero byte keeps number and path apart: without it task 1 with path "2/a" and task 12
    // with path "/a" would hash the same bytes.
    add(0);
    for (char c : path)
        add(static_cast<unsigned char>(c));
    return static_cast<qint64>(hash);
}

// The second number of a two-number key is 32 bits on the server: a row
// key that does not fit is refused, never narrowed into another row's.
std::optional<QVariantList> twoNumberKey(int lockClass, long long rowId) {
    // 2147483647 still fits; 2147483648 would turn negative when narrowed.
    if (rowId < 0 || rowId > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return QVariantList{lockClass, static_cast<qint32>(rowId)};
}

} // namespace

// Session, log and notices are kept as references and must outlive this object.
TCoordination::TCoordination(const TSqlSession& sql, const LogSink& log, TNotices& notices)
    : sql_(sql), log_(log), notices_(notices) {}

// The try functions answer at once instead of waiting, so false means another session has the key.
// PostgreSQL grants a key again to the session that already holds it, and each grant needs its own
// unlock.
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

// Runs from TFileClaim's destructor too, so a database error is logged here and not passed on.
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

Answer TCoordination::HoldsFile(int taskId, const std::string& path) {
    if (!Shared())
        return Answer::Yes;
    // pg_locks shows a 64-bit key as two halves, the high one in classid and the low one in objid,
    // with objsubid 1; two-number keys have 2 there. Key 0x0000000500000007 is looked up as 5 and
    // 7. Unsigned, the shift brings in no sign bits. After a reconnect pg_backend_pid() is a new
    // number, so a lock lost with the old session gives No.
    const auto key = static_cast<std::uint64_t>(fileKey(taskId, path));
    try {
        const auto held = sql_.Single(
            "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = "
            "pg_backend_pid() AND granted AND classid = ? AND objid = ? AND objsubid = 1",
            {static_cast<qlonglong>(key >> 32), static_cast<qlonglong>(key & 0xffffffffu)});
        if (!held)
            return Answer::Unknown;
        return held->toInt() > 0 ? Answer::Yes : Answer::No;
    } catch (const ESqlError&) {
        return Answer::Unknown;
    }
}

void TCoordination::ReleaseFile(int taskId, const std::string& path) {
    if (Shared())
        unlock("SELECT pg_advisory_unlock(?)", {fileKey(taskId, path)});
}

TClaim TCoordination::ClaimJob(long long jobId) {
    if (!Shared())
        return {};
    const auto key = twoNumberKey(JobLockClass, jobId);
    if (!key)
        return {ClaimResult::Failed, "job key out of range: " + std::to_string(jobId)};
    return tryLock("SELECT pg_try_advisory_lock(?, ?)", *key);
}

void TCoordination::ReleaseJob(long long jobId) {
    // A key out of range was refused by ClaimJob, so there is nothing to unlock.
    if (const auto key = twoNumberKey(JobLockClass, jobId); Shared() && key)
        unlock("SELECT pg_advisory_unlock(?, ?)", *key);
}

TClaim TCoordination::LockRunner(long long runnerRowId) {
    const auto key = twoNumberKey(RunnerLockClass, runnerRowId);
    if (!key)
        return {ClaimResult::Failed, "runner key out of range: " + std::to_string(runnerRowId)};
    return tryLock("SELECT pg_try_advisory_lock(?, ?)", *key);
}

Answer TCoordination::HoldsRunnerLock(long long runnerRowId) {
    try {
        const auto held = sql_.Single(
            QString("SELECT count(*) FROM pg_locks l WHERE %1 AND l.pid = pg_backend_pid()")
                .arg(RunnerLockRows("?")),
            {static_cast<qlonglong>(runnerRowId)});
        if (!held)
            return Answer::Unknown;
        return held->toInt() > 0 ? Answer::Yes : Answer::No;
    } catch (const ESqlError&) {
        return Answer::Unknown;
    }
}

int TCoordination::EndOtherHoldersOfRunnerLock(long long runnerRowId) {
    // Without the pid condition the statement would also end the session it runs on.
    QSqlQuery q = sql_.Run(QString("SELECT pg_terminate_backend(l.pid) FROM pg_locks l WHERE %1 "
                                   "AND l.pid <> pg_backend_pid()")
                               .arg(RunnerLockRows("?")),
                           {static_cast<qlonglong>(runnerRowId)});
    int ended = 0;
    while (q.next())
        ended += q.value(0).toBool();
    return ended;
}

Answer TCoordination::OwnerAlive(const TJob& job, long graceSeconds) {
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
        // count(*) gives a row even when no runner matches, so a runner whose row is gone counts 0
        // and is No, not Unknown.
        if (!alive)
            return Answer::Unknown;
        return alive->toInt() > 0 ? Answer::Yes : Answer::No;
    } catch (const ESqlError&) {
        return Answer::Unknown;
    }
}

// claim_ is declared last in the class and so initialised last: it needs coordination_, taskId_
// and path_ ready, and reads path_ because the parameter has been moved from.
TFileClaim::TFileClaim(TCoordination& coordination, int taskId, std::string path)
    : coordination_(coordination), taskId_(taskId), path_(std::move(path)),
      claim_(coordination_.ClaimFile(taskId_, path_)) {}

// Only a granted claim is returned. An unshared database also reports Taken, and ReleaseFile then
// does nothing.
TFileClaim::~TFileClaim() {
    if (claim_.result == ClaimResult::Taken)
        coordination_.ReleaseFile(taskId_, path_);
}

// Asks the database anew on each call when the claim was granted; Unknown counts as not held.
bool TFileClaim::stillHeld() const {
    // A claim not known to be held may have passed to another runner.
    return claim_.result == ClaimResult::Taken &&
           coordination_.HoldsFile(taskId_, path_) == Answer::Yes;
}
