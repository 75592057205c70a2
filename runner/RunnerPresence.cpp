#include "runner/RunnerPresence.h"

#include "platform/Process.h"
#include "shared/data/Schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <cstdlib>
#include <ctime>

namespace {
constexpr size_t pidWidth = 21;
QSqlQuery query(const QString& connection) {
    return QSqlQuery(QSqlDatabase::database(connection, false));
}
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

TRunnerPresence::TRunnerPresence(QString connectionName, std::string lockPath,
                                 TCoordination& coordination)
    : connection_(std::move(connectionName)), lockPath_(std::move(lockPath)),
      coordination_(coordination) {
    insertRow();
}

void TRunnerPresence::insertRow() {
    QSqlQuery q = query(connection_);
    const bool returning = coordination_.Shared();
    q.prepare(
        QString(
            "INSERT INTO \"%1\" (\"Host\", \"PID\", \"Started\", \"Active\") VALUES (?, ?, ?, ?)%2")
            .arg(schema::RunnerTableName, returning ? " RETURNING \"ID\"" : ""));
    q.addBindValue(QString::fromStdString(platform::hostName()));
    q.addBindValue(static_cast<qlonglong>(platform::currentProcessId()));
    q.addBindValue(static_cast<qlonglong>(std::time(nullptr)));
    q.addBindValue(false);
    if (q.exec())
        rowId_ =
            returning ? (q.next() ? q.value(0).toLongLong() : 0) : q.lastInsertId().toLongLong();
}

TRunnerPresence::~TRunnerPresence() {
    if (rowId_ == 0)
        return;
    QSqlQuery q = query(connection_);
    q.prepare(QString("DELETE FROM \"%1\" WHERE \"ID\" = ?").arg(schema::RunnerTableName));
    q.addBindValue(rowId_);
    q.exec();
}

bool TRunnerPresence::TryActivate() {
    if (active_)
        return true;
    if (coordination_.Shared()) {
        coordination_.LockRunner(rowId_);
        active_ = true;
        QSqlQuery q = query(connection_);
        q.prepare(QString("UPDATE \"%1\" SET \"Active\" = TRUE WHERE \"ID\" = ?")
                      .arg(schema::RunnerTableName));
        q.addBindValue(rowId_);
        q.exec();
        return true;
    }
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
    active_ = true;
    // Rows of runners that died while active are history now.
    QSqlQuery q = query(connection_);
    q.exec(QString("UPDATE \"%1\" SET \"Active\" = FALSE").arg(schema::RunnerTableName));
    q.prepare(QString("UPDATE \"%1\" SET \"Active\" = TRUE WHERE \"ID\" = ?")
                  .arg(schema::RunnerTableName));
    q.addBindValue(rowId_);
    q.exec();
    return true;
}

void TRunnerPresence::Reattach() {
    if (!coordination_.Shared())
        return;
    QSqlQuery q = query(connection_);
    q.prepare(QString("SELECT count(*) FROM \"%1\" WHERE \"ID\" = ?").arg(schema::RunnerTableName));
    q.addBindValue(rowId_);
    if (q.exec() && q.next() && q.value(0).toInt() == 0)
        insertRow();
    active_ = false;
    TryActivate();
}

long TRunnerPresence::ActivePid() const {
    platform::FileDescriptor fd = platform::openFile(lockPath_, platform::OpenMode::Read);
    char text[pidWidth + 1] = {};
    if (!fd || !platform::readAllAt(fd.get(), text, pidWidth, 0))
        return 0;
    return std::strtol(text, nullptr, 10);
}

void TRunnerPresence::RecordPass() {
    QSqlQuery q = query(connection_);
    q.prepare(QString("UPDATE \"%1\" SET \"LastPass\" = ? WHERE \"ID\" = ?")
                  .arg(schema::RunnerTableName));
    q.addBindValue(static_cast<qlonglong>(std::time(nullptr)));
    q.addBindValue(rowId_);
    q.exec();
    if (!coordination_.Shared())
        return;
    // Rows of runners that were killed or cut off: a runner that is only cut
    // off puts its row back when it returns (Reattach). A minute's grace
    // lets a new runner take its lock after making its row.
    q.prepare(QString("DELETE FROM \"%1\" r WHERE r.\"Started\" < ? AND NOT %2")
                  .arg(schema::RunnerTableName, RunnerLockHeld("r")));
    q.addBindValue(static_cast<qlonglong>(std::time(nullptr) - 60));
    q.exec();
}
