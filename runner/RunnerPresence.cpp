#include "runner/RunnerPresence.h"

#include "platform/Process.h"
#include "shared/data/Schema.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {
constexpr size_t pidWidth = 21;
const QString table = Quoted(schema::RunnerTableName);
} // namespace

TRunnerPresence::TRunnerPresence(const TSqlSession& sql, std::string lockPath,
                                 TCoordination& coordination, const LogSink& log, TNotices& notices)
    : sql_(sql), lockPath_(std::move(lockPath)), coordination_(coordination), log_(log),
      notices_(notices) {
    try {
        ensureRow();
    } catch (const ESqlError& e) {
        // On SQLite the row is only shown by --status; on a server the
        // runner cannot work without it and makes it again before it does.
        note("Runner row not recorded", e);
    }
}

void TRunnerPresence::note(const std::string& what, const ESqlError& error) {
    WriteLogOnce(log_, notices_, what + ": " + error.what());
}

void TRunnerPresence::ensureRow() {
    if (rowId_ != 0) {
        const auto rows =
            sql_.Single(QString("SELECT count(*) FROM %1 WHERE \"ID\" = ?").arg(table), {rowId_});
        if (rows && rows->toInt() > 0)
            return;
    }
    // A peer removes the row of a runner it finds without its lock; a
    // runner that was only cut off makes its row anew.
    rowId_ = sql_.Insert(schema::RunnerTableName, {"Host", "PID", "Started", "Active"},
                         {TextValue(platform::hostName()),
                          static_cast<qlonglong>(platform::currentProcessId()),
                          static_cast<qlonglong>(std::time(nullptr)), false});
    coordination_.SetRunner(rowId_);
    beat();
}

void TRunnerPresence::beat() {
    sql_.Run(QString("UPDATE %1 SET \"Heartbeat\" = %2 WHERE \"ID\" = ?").arg(table, sql_.NowSql()),
             {rowId_});
    lastBeat_ = std::time(nullptr);
}

TRunnerPresence::~TRunnerPresence() {
    if (rowId_ == 0)
        return;
    try {
        sql_.Run(QString("DELETE FROM %1 WHERE \"ID\" = ?").arg(table), {rowId_});
    } catch (const ESqlError& e) {
        // Peers remove it once its lock is gone; on SQLite it stays inactive.
        note("Runner row not removed", e);
    }
}

bool TRunnerPresence::TryActivate() {
    if (active_ && coordination_.Shared())
        active_ = stillHoldsRole();
    if (!active_)
        active_ = coordination_.Shared() ? activateOnServer() : activateOnFile();
    return active_;
}

bool TRunnerPresence::stillHoldsRole() {
    // A session the server ended (a restart, a cut) takes the lock with it
    // while the connection object may look fine; and a runner whose row a
    // peer removed is counted dead. Either way its work may be taken over.
    // Not known to be held is not held: the others may count it dead.
    bool holds = coordination_.HoldsRunnerLock(rowId_) == Answer::Yes;
    if (holds) {
        try {
            const auto rows = sql_.Single(
                QString("SELECT count(*) FROM %1 WHERE \"ID\" = ?").arg(table), {rowId_});
            holds = rows && rows->toInt() > 0;
            if (holds)
                beat();
        } catch (const ESqlError&) {
            holds = false;
        }
    }
    if (!holds)
        WriteLog(log_, "Runner lock " + std::to_string(rowId_) +
                           " no longer held by this runner; no file or job is taken until it is "
                           "again");
    return holds;
}

bool TRunnerPresence::activateOnServer() {
    try {
        ensureRow();
        beat();
    } catch (const ESqlError&) {
        return false; // the connection is checked before every pass
    }
    TClaim lock = coordination_.LockRunner(rowId_);
    if (lock.result == ClaimResult::HeldElsewhere) {
        // Only an old session of this very runner holds its row's lock, one
        // that the server has not yet noticed gone: until it ends, the others
        // see the runner alive through it, and they would see it dead the
        // moment it ends while this runner works on. So it is ended now.
        try {
            if (coordination_.EndOtherHoldersOfRunnerLock(rowId_) > 0) {
                WriteLog(log_, "Runner lock " + std::to_string(rowId_) +
                                   " was held by an old connection of this runner; that "
                                   "connection is ended");
                lockHeldElsewhereSaid_ = false;
                return false; // taken at the next try, once the session is gone
            }
        } catch (const ESqlError&) {
            // Not allowed to end it: waited for instead.
        }
        if (!lockHeldElsewhereSaid_)
            WriteLog(log_, "Runner lock " + std::to_string(rowId_) +
                               " is held by another connection; no file or job is taken until "
                               "it is free");
        lockHeldElsewhereSaid_ = true;
        return false;
    }
    if (lock.result != ClaimResult::Taken)
        return false;
    lockHeldElsewhereSaid_ = false;
    try {
        sql_.Run(QString("UPDATE %1 SET \"Active\" = TRUE WHERE \"ID\" = ?").arg(table), {rowId_});
    } catch (const ESqlError& e) {
        note("Runner row not marked active", e); // the lock tells the others
    }
    return true;
}

bool TRunnerPresence::activateOnFile() {
    platform::FileDescriptor fd =
        platform::openFile(lockPath_, platform::OpenMode::ReadWriteCreate, 0644);
    if (!fd || !platform::tryLockExclusive(fd.get())) {
        // A standby gives a sign of life now and then, so that the active
        // runner can tell its row from the row of a runner that was killed.
        if (std::time(nullptr) - lastBeat_ >= StandbyBeatSeconds) {
            try {
                ensureRow();
                beat();
            } catch (const ESqlError& e) {
                note("Runner row not updated", e);
            }
        }
        return false;
    }
    // Fixed width, so a shorter number never leaves digits of a longer one.
    std::string pid = std::to_string(platform::currentProcessId());
    pid.resize(pidWidth - 1, ' ');
    pid += '\n';
    platform::writeAllAt(fd.get(), pid.data(), pid.size(), 0);
    lock_ = std::move(fd);
    // Rows of runners that died while active are history now.
    try {
        sql_.Run(QString("UPDATE %1 SET \"Active\" = (\"ID\" = ?)").arg(table), {rowId_});
    } catch (const ESqlError& e) {
        note("Runner row not marked active", e); // the lock file decides
    }
    return true;
}

void TRunnerPresence::ConnectionRenewed() {
    if (coordination_.Shared())
        active_ = false;
}

long TRunnerPresence::ActivePid() const {
    platform::FileDescriptor fd = platform::openFile(lockPath_, platform::OpenMode::Read);
    char text[pidWidth + 1] = {};
    if (!fd || !platform::readAllAt(fd.get(), text, pidWidth, 0))
        return 0;
    return std::strtol(text, nullptr, 10);
}

void TRunnerPresence::RecordPass(long graceSeconds, const std::vector<TTaskProblem>& noFileTaken) {
    const auto textOf = [&](TaskProblemKind kind) {
        for (const auto& problem : noFileTaken)
            if (problem.kind == kind)
                return BytesValue(problem.text);
        return QVariant();
    };
    try {
        sql_.Run(QString("UPDATE %1 SET \"LastPass\" = ?, \"Heartbeat\" = %2, "
                         "\"CacheProblem\" = ?, \"ProgramProblem\" = ? WHERE \"ID\" = ?")
                     .arg(table, sql_.NowSql()),
                 {static_cast<qlonglong>(std::time(nullptr)), textOf(TaskProblemKind::CacheNoRoom),
                  textOf(TaskProblemKind::OcrProgram), rowId_});
        if (!coordination_.Shared()) {
            // Rows of killed runners: a standby beats well within the grace.
            sql_.Run(QString("DELETE FROM %1 WHERE \"ID\" <> ? AND COALESCE(\"Heartbeat\", 0) < "
                             "%2 - ?")
                         .arg(table, sql_.NowSql()),
                     {rowId_, static_cast<qlonglong>(
                                  std::max<long>(graceSeconds, 3 * StandbyBeatSeconds))});
            return;
        }
        // Rows of runners that were killed, or cut off for longer than the
        // grace: one that returns puts its row back.
        sql_.Run(QString("DELETE FROM %1 r WHERE NOT %2")
                     .arg(table, RunnerAliveSql(sql_, "r", graceSeconds)));
    } catch (const ESqlError& e) {
        note("Runner row not updated", e);
    }
}
