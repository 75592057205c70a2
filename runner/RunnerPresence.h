#pragma once
// Which runner works on a database. Two runners on one database would take
// the same files twice, so one is active and any other waits as a standby,
// ready to take over when the active one ends or dies. The lock that decides
// it goes with the process, however it ends; the Runner table only shows
// who is there and when each last made a pass.
#include "platform/FileDescriptor.h"

#include <QString>
#include <cstdint>
#include <string>

class TRunnerPresence {
  public:
    // Registers this runner (host, process, start time) in the Runner table
    // of the connection; `lockPath` is the lock file beside the database.
    TRunnerPresence(QString connectionName, std::string lockPath);
    ~TRunnerPresence(); // removes this runner's row
    TRunnerPresence(const TRunnerPresence&) = delete;
    TRunnerPresence& operator=(const TRunnerPresence&) = delete;

    // Takes the active role when nobody holds it; true when this runner has it.
    bool TryActivate();
    // The process that holds the active role, as it wrote it; 0 when unknown.
    long ActivePid() const;
    void RecordPass();

  private:
    QString connection_;
    std::string lockPath_;
    platform::FileDescriptor lock_;
    bool active_ = false;
    long long rowId_ = 0;
};

// The lock file of the runners working on the database in `dataFolder`.
std::string RunnerLockPath(const std::string& dataFolder);
// True when some runner holds the active role on that database now.
bool SomeRunnerIsActive(const std::string& lockPath);
