#pragma once
// The OCR jobs the runner handed off, kept in the shared database so that a
// job outlives the runner that started it: every document ends up in the
// destination, or its failure is written down. A job's row is read and
// written by the one column list of shared/data/JobRow.h.
#include "shared/data/JobRow.h"
#include "shared/data/SqlSession.h"

#include <optional>
#include <string>
#include <vector>

class TJobStore {
  public:
    explicit TJobStore(const TSqlSession& sql);

    // Records a new job and returns it with its ID. Throws ESqlError.
    TJob Add(TJob job);
    // Writes every column of the job back. Throws ESqlError.
    void Update(TJob& job);
    // Update, or when the database does not answer, keeps the job to be
    // written by FlushKept: a process that was started must not be lost.
    void UpdateOrKeep(TJob& job);
    // Writes the kept jobs; true when none is left.
    bool FlushKept();
    // Throw ESqlError.
    std::vector<TJob> InState(const std::string& state) const;
    std::optional<TJob> Get(long long id) const;
    // Whether a job was recorded for this very source file (see
    // TJob::sourceIdentity); the path is compared byte for byte.
    bool HandedOff(int taskId, const std::string& source, const std::string& identity) const;
    // Why this very source file could not be rendered, when it was found so
    // (a job of state "unreadable"); nothing otherwise.
    std::optional<std::string> Unreadable(int taskId, const std::string& source,
                                          const std::string& identity) const;
    // The running job of the process `pid` that this runner started.
    std::optional<TJob> RunningChild(const std::string& host, long runnerPid, long pid) const;
    // Notes the exit status of a process this runner started and collected.
    void NoteExit(const std::string& host, long runnerPid, long pid, int exitStatus);

  private:
    std::vector<TJob> select(const QString& condition, const QVariantList& values) const;

    const TSqlSession& sql_;
    std::vector<TJob> kept_;
};
