#include "runner/RunnerPresence.h"

#include "platform/Process.h"
#include "shared/data/Schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <ctime>
#include <cstdlib>

namespace {
constexpr size_t pidWidth = 21;
QSqlQuery query(const QString& connection) { return QSqlQuery(QSqlDatabase::database(connection, false)); }
} // namespace

std::string RunnerLockPath(const std::string& dataFolder) { return dataFolder + "/ScandorRun.lock"; }

bool SomeRunnerIsActive(const std::string& lockPath) {
    platform::FileDescriptor fd = platform::openFile(lockPath, platform::OpenMode::Read);
    if (!fd)
        return false;
    // A lock we can take is a lock nobody holds; it goes again with `fd`.
    return !platform::tryLockExclusive(fd.get());
}

TRunnerPresence::TRunnerPresence(QString connectionName, std::string lockPath)
    : connection_(std::move(connectionName)), lockPath_(std::move(lockPath)) {
    QSqlQuery q = query(connection_);
    q.prepare(QString("INSERT INTO \"%1\" (\"Host\", \"PID\", \"Started\", \"Active\") VALUES (?, ?, ?, 0)")
                  .arg(schema::RunnerTableName));
    q.addBindValue(QString::fromStdString(platform::hostName()));
    q.addBindValue(static_cast<qlonglong>(platform::currentProcessId()));
    q.addBindValue(static_cast<qlonglong>(std::time(nullptr)));
    if (q.exec())
        rowId_ = q.lastInsertId().toLongLong();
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
    platform::FileDescriptor fd = platform::openFile(lockPath_, platform::OpenMode::ReadWriteCreate, 0644);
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
    q.exec(QString("UPDATE \"%1\" SET \"Active\" = 0").arg(schema::RunnerTableName));
    q.prepare(QString("UPDATE \"%1\" SET \"Active\" = 1 WHERE \"ID\" = ?").arg(schema::RunnerTableName));
    q.addBindValue(rowId_);
    q.exec();
    return true;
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
    q.prepare(QString("UPDATE \"%1\" SET \"LastPass\" = ? WHERE \"ID\" = ?").arg(schema::RunnerTableName));
    q.addBindValue(static_cast<qlonglong>(std::time(nullptr)));
    q.addBindValue(rowId_);
    q.exec();
}
