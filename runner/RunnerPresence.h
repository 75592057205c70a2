#pragma once
// Which runners work on a database. On SQLite two runners would take the
// same files twice, so one is active and any other waits as a standby,
// ready to take over when the active one ends or dies; the lock that
// decides it goes with the process, however it ends. On PostgreSQL every
// runner is active (files are claimed one by one, see Coordination.h) and
// holds a lock of its own on the server, by which the others can tell that
// it is alive. The Runner table shows who is there and when each last made
// a pass.
#include "platform/FileDescriptor.h"
#include "runner/Coordination.h"

#include <QString>
#include <cstdint>
#include <string>

class TRunnerPresence {
  public:
    // Registers this runner (host, process, start time) in the Runner table
    // of the connection; `lockPath` is the lock file beside a SQLite
    // database.
    TRunnerPresence(QString connectionName, std::string lockPath, TCoordination& coordination);
    ~TRunnerPresence(); // removes this runner's row
    TRunnerPresence(const TRunnerPresence&) = delete;
    TRunnerPresence& operator=(const TRunnerPresence&) = delete;

    // Takes the active role when nobody holds it; true when this runner has it.
    bool TryActivate();
    // The process that holds the active role, as it wrote it; 0 when unknown.
    long ActivePid() const;
    void RecordPass();
    // After the connection was made anew: the server-side lock and, if a
    // peer removed it meanwhile, the row come back.
    void Reattach();

  private:
    void insertRow();

    QString connection_;
    std::string lockPath_;
    TCoordination& coordination_;
    platform::FileDescriptor lock_;
    bool active_ = false;
    long long rowId_ = 0;
};

// The lock file of the runners working on the database in `dataFolder`.
std::string RunnerLockPath(const std::string& dataFolder);
// True when some runner holds the active role on that database now.
bool SomeRunnerIsActive(const std::string& lockPath);
