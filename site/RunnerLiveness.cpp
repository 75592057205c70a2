#include "site/RunnerLiveness.h"

#include "platform/FileDescriptor.h"

#include <algorithm>

std::string RunnerLockPath(const std::string& dataFolder) {
    return dataFolder + "/ScandorRun.lock";
}

bool SomeRunnerIsActive(const std::string& lockPath) {
    platform::FileDescriptor fd = platform::openFile(lockPath, platform::OpenMode::Read);
    if (!fd)
        return false;
    // A lock we can take is a lock nobody holds; it goes again with `fd`.
    return !platform::tryLockExclusive(fd.get());
}

// Advisory locks belong to a database: the same key may be held by a runner
// of another database on the same server.
QString RunnerLockRows(const QString& rowKey) {
    return QString("l.locktype = 'advisory' AND l.granted AND l.database = (SELECT oid FROM "
                   "pg_database WHERE datname = current_database()) AND l.classid = %1 AND "
                   "l.objid::bigint = %2 AND l.objsubid = 2")
        .arg(RunnerLockClass)
        .arg(rowKey);
}

QString RunnerLockHeld(const QString& runnerRow) {
    return QString("EXISTS (SELECT 1 FROM pg_locks l WHERE %1)")
        .arg(RunnerLockRows(runnerRow + ".\"ID\""));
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

long RunnerGraceSeconds(int waitForNextRun, int reconnectSeconds) {
    // Its pauses grow to WaitForNextRun, a try to connect takes up to 10 s,
    // and then it writes its sign of life before its next pass.
    return 2L * std::max(1, waitForNextRun) + std::max(1, reconnectSeconds);
}
