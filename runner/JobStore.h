#pragma once
// The OCR jobs the runner handed off, kept in the shared database so that a
// job outlives the runner that started it: every document ends up in the
// destination, or its failure is written down. A job's row is read and
// written by the one column list of shared/data/JobRow.h.
#include "shared/data/JobRow.h"
#include "shared/data/SqlSession.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TJobStore {
  public:
    explicit TJobStore(const TSqlSession& sql);

    // Records a new job and returns it with its ID. Throws ESqlError, and
    // std::logic_error for a state no job is born in (see JobState.h).
    TJob Add(TJob job);
    // Writes every column of the open job back, provided its row still has
    // the state, owner and attempt this runner last read or wrote
    // (`job.storedState`, `job.stored`); false when another runner has taken
    // the job over or settled it meanwhile. Throws ESqlError, and
    // std::logic_error for a state the job may not go to (MayBecome).
    bool Update(TJob& job);

    // A program this runner started (or watches) for a running job.
    struct TProgram {
        TJob::Owner owner;
        long pid = 0;
        std::uint64_t processStart = 0;
        std::string destination;
    };
    // The programs of running jobs that another runner has taken over since
    // this one wrote them, as happens to a runner that was cut off from the
    // database long enough to be counted dead; each is named once. Throws
    // ESqlError.
    std::vector<TProgram> ProgramsOfLostJobs();
    // Throw ESqlError.
    std::vector<TJob> InState(JobState state) const;
    // The running and the queued jobs, in the order of their keys.
    std::vector<TJob> Open() const;
    std::optional<TJob> Get(long long id) const;
    // Whether a job was recorded for this very source file (see
    // TJob::sourceIdentity); the path is compared byte for byte.
    bool HandedOff(int taskId, const std::string& source, const std::string& identity) const;
    // Removes what was recorded of earlier contents of this source file that
    // could not be rendered: a file changed again and again keeps one row.
    void ForgetUnreadable(int taskId, const std::string& source) const;
    // Why this very source file could not be rendered, when it was found so
    // (a job of state "unreadable"); nothing otherwise.
    std::optional<std::string> Unreadable(int taskId, const std::string& source,
                                          const std::string& identity) const;
    // The running job of the process `pid` that this runner (its row key,
    // host and process) started.
    // The look-ups by source file (values: path, task, identity, and for
    // HandedOff the identity with a device number in front), as SQL, so that
    // their plans can be checked.
    static QString HandedOffSql();
    static QString UnreadableSql();
    std::optional<TJob> RunningChild(long long runnerId, const std::string& host, long runnerPid,
                                     long pid) const;
    // A job's task as its row stands now; nothing when the task has been
    // removed. Throws ESqlError.
    struct TTaskNow {
        bool active = false; // Aktiv
        bool pdfA1 = false;
    };
    std::optional<TTaskNow> TaskNow(int taskId) const;
    // Notes the exit status of a process this runner started and collected.
    void NoteExit(long long runnerId, const std::string& host, long runnerPid, long pid,
                  int exitStatus);

  private:
    std::vector<TJob> select(const QString& condition, const QVariantList& values) const;
    void written(TJob& job);

    const TSqlSession& sql_;
    std::map<long long, TProgram> programs_;
};
