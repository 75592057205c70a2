#pragma once
// How runners that share one database keep out of each other's way. On
// SQLite one runner works at a time (see RunnerPresence.h), so every claim
// is granted at once. On PostgreSQL every runner works, and each source file
// and each orphaned OCR job is claimed with a session-level advisory lock
// of the server before anything is done with it: a claim is held by one
// connection only and dies with it, so a runner that is killed or cut off
// frees its files for the others without anybody cleaning up.
#include "runner/Notices.h"
#include "runner/WriteLog.h"
#include "shared/data/JobRow.h"
#include "shared/data/SqlSession.h"
#include "site/RunnerLiveness.h"

#include <QString>
#include <cstdint>
#include <string>

enum class ClaimResult {
    Taken,         // this runner holds it now
    HeldElsewhere, // another connection holds it
    Failed,        // the database did not answer: nothing may be taken
};

struct TClaim {
    ClaimResult result = ClaimResult::Taken;
    std::string error; // the engine's words when Failed
};

class TCoordination {
  public:
    // A release that fails costs nothing (the claim goes with the
    // connection); its line is written once to `log`.
    TCoordination(const TSqlSession& sql, const LogSink& log, TNotices& notices);

    // True when several runners may work on the database at once.
    bool Shared() const { return sql_.Shared(); }

    // Claims throw nothing: a database that does not answer gives Failed
    // with its words.
    TClaim ClaimFile(int taskId, const std::string& path);
    // Whether this runner's connection still holds the claim (always on
    // SQLite); Unknown when the database cannot tell. Throws nothing.
    Answer HoldsFile(int taskId, const std::string& path);
    void ReleaseFile(int taskId, const std::string& path);

    TClaim ClaimJob(long long jobId);
    void ReleaseJob(long long jobId);

    // A runner's own lock, held for as long as its connection lives.
    TClaim LockRunner(long long runnerRowId);
    // Whether this very connection holds that runner lock now; Unknown
    // when the database cannot tell. Throws nothing.
    Answer HoldsRunnerLock(long long runnerRowId);
    // Ends the other sessions of the server that hold that runner lock: only
    // an old connection of this very runner can, one the server has not yet
    // noticed gone. The number of sessions ended. Throws ESqlError.
    int EndOtherHoldersOfRunnerLock(long long runnerRowId);

    // The runner this one is, by the key of its row (0 before it has one).
    void SetRunner(long long runnerRowId) { runner_ = runnerRowId; }
    long long Runner() const { return runner_; }
    // Whether the runner that owns `job` still lives: it holds its lock, or
    // it gave a sign of life in the database's clock within `graceSeconds`
    // (longer than a runner waits for a lost connection, so that one that is
    // only reconnecting is not taken for dead). Unknown when its state
    // cannot be read. Throws nothing.
    Answer OwnerAlive(const TJob& job, long graceSeconds);

  private:
    TClaim tryLock(const QString& sql, const QVariantList& key);
    void unlock(const QString& sql, const QVariantList& key);

    const TSqlSession& sql_;
    const LogSink& log_;
    TNotices& notices_;
    long long runner_ = 0;
};

// A file claim for the length of one file's processing.
class TFileClaim {
  public:
    TFileClaim(TCoordination& coordination, int taskId, std::string path);
    ~TFileClaim();
    TFileClaim(const TFileClaim&) = delete;
    TFileClaim& operator=(const TFileClaim&) = delete;

    const TClaim& claim() const { return claim_; }
    ClaimResult result() const { return claim_.result; }
    // See TCoordination::HoldsFile.
    bool stillHeld() const;

  private:
    TCoordination& coordination_;
    int taskId_;
    std::string path_;
    TClaim claim_;
};
