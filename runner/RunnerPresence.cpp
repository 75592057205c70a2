#include "runner/RunnerPresence.h"

#include "platform/Process.h"
#include "shared/data/Schema.h"

#include <cstdlib>
#include <ctime>

namespace {
constexpr size_t pidWidth = 21;
const QString table = Quoted(schema::RunnerTableName);
} // namespace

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
    if (!active_)
        active_ = coordination_.Shared() ? activateOnServer() : activateOnFile();
    return active_;
}

bool TRunnerPresence::activateOnServer() {
    try {
        ensureRow();
    } catch (const ESqlError&) {
        return false; // the connection is checked before every pass
    }
    const TClaim lock = coordination_.LockRunner(rowId_);
    if (lock.result == ClaimResult::HeldElsewhere) {
        // An old session of this very runner that the server has not yet
        // noticed gone: until it ends, the others see the runner alive
        // through it, and would see it dead as soon as it ends.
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
    if (!fd || !platform::tryLockExclusive(fd.get()))
        return false;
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

void TRunnerPresence::RecordPass() {
    try {
        sql_.Run(QString("UPDATE %1 SET \"LastPass\" = ? WHERE \"ID\" = ?").arg(table),
                 {static_cast<qlonglong>(std::time(nullptr)), rowId_});
        if (!coordination_.Shared())
            return;
        // Rows of runners that were killed or cut off: a runner that is only
        // cut off puts its row back when it returns. A minute's grace lets a
        // new runner take its lock after making its row.
        sql_.Run(QString("DELETE FROM %1 r WHERE r.\"Started\" < ? AND NOT %2")
                     .arg(table, RunnerLockHeld("r")),
                 {static_cast<qlonglong>(std::time(nullptr) - 60)});
    } catch (const ESqlError& e) {
        note("Runner row not updated", e);
    }
}
