#pragma once
// Which runners work on a database. On SQLite two runners would take the
// same files twice, so one is active and any other waits as a standby,
// ready to take over when the active one ends or dies; the lock that
// decides it goes with the process, however it ends. On PostgreSQL every
// runner is active (files are claimed one by one, see Coordination.h) once
// it holds a lock of its own on the server, by which the others can tell
// that it is alive; a runner that cannot take that lock takes no file and
// no job, since the others would count it dead and take its work over. The
// Runner table shows who is there and when each last made a pass, and keeps
// each runner's last sign of life in the server's clock, which spares a
// runner that is only reconnecting from being taken for dead. Nothing here
// throws: a failure of the Runner table costs a line, written once.
#include "platform/FileDescriptor.h"
#include "runner/Coordination.h"
#include "runner/Notices.h"
#include "runner/WriteLog.h"
#include "shared/data/SqlSession.h"
#include "site/StatusProblems.h"

#include <ctime>
#include <string>
#include <vector>

class TRunnerPresence {
  public:
    // Registers this runner (host, process, start time) in the Runner table;
    // `lockPath` is the lock file beside a SQLite database. Failures of the
    // table that cost nothing are written once to `log`.
    TRunnerPresence(const TSqlSession& sql, std::string lockPath, TCoordination& coordination,
                    const LogSink& log, TNotices& notices);
    ~TRunnerPresence(); // removes this runner's row
    TRunnerPresence(const TRunnerPresence&) = delete;
    TRunnerPresence& operator=(const TRunnerPresence&) = delete;

    // Takes the active role when nobody holds it; true when this runner has
    // it. On PostgreSQL a lock of this runner's row that another connection
    // holds is written once per wait.
    bool TryActivate();
    bool Active() const { return active_; }
    // The process that holds the active role, as it wrote it; 0 when unknown.
    long ActivePid() const;
    // Writes the pass's time, a sign of life and why the pass took no file
    // (for --status), and removes the rows of runners dead for longer than
    // `graceSeconds` (on SQLite: without a sign of life for that long, which
    // a standby gives every ten seconds).
    void RecordPass(long graceSeconds, const std::vector<TTaskProblem>& noFileTaken);
    // After the connection was made anew: the server-side lock went with the
    // old connection, so the role must be taken again (TryActivate).
    void ConnectionRenewed();

  private:
    bool activateOnServer();
    bool stillHoldsRole();
    void beat();
    bool activateOnFile();
    void ensureRow();
    void note(const std::string& what, const ESqlError& error);

    const TSqlSession& sql_;
    std::string lockPath_;
    TCoordination& coordination_;
    const LogSink& log_;
    TNotices& notices_;
    platform::FileDescriptor lock_;
    bool active_ = false;
    bool lockHeldElsewhereSaid_ = false;
    long long rowId_ = 0;
    std::time_t lastBeat_ = 0;
    static constexpr long StandbyBeatSeconds = 10;
};
