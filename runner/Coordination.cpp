#include "runner/Coordination.h"

#include "shared/data/Schema.h"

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

bool TCoordination::RunnerAlive(const std::string& host, long pid) {
    try {
        const auto alive = sql_.Single(
            QString("SELECT count(*) FROM %1 r WHERE %2 AND r.\"Host\" = ? AND r.\"PID\" = ?")
                .arg(Quoted(schema::RunnerTableName), RunnerLockHeld("r")),
            {TextValue(host), static_cast<qlonglong>(pid)});
        return !alive || alive->toInt() > 0;
    } catch (const ESqlError&) {
        return true;
    }
}

QString RunnerLockHeld(const QString& runnerRow) {
    // Advisory locks belong to a database: the same row key may be held by a
    // runner of another database on the same server.
    return QString("EXISTS (SELECT 1 FROM pg_locks l WHERE l.locktype = 'advisory' AND l.granted "
                   "AND l.database = (SELECT oid FROM pg_database WHERE datname = "
                   "current_database()) AND l.classid = %1 AND l.objid::bigint = %2.\"ID\" "
                   "AND l.objsubid = 2)")
        .arg(RunnerLockClass)
        .arg(runnerRow);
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
