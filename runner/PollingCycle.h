#pragma once
// The runner's program block and its passes.
#include "runner/Coordination.h"
#include "runner/JobStore.h"
#include "runner/TaskContext.h"
#include "runner/WriteLog.h"
#include "site/StatusProblems.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TDM;
class TRenderings;

// The runner's program block: start-up, the endless polling cycle, and the
// closing lines. Returns the exit code: 0 after a stop signal, 1 when an
// error ended it (a database that cannot be used).
int RunConsole();

// Where the passes put rendered pages: the cache folder of the temporary
// folder, or, when somebody else made that first, a private folder of the
// runner's own beside it, kept for the runner's life.
class TCacheChoice {
  public:
    // The cache folder for this pass; nothing, with the line that says why
    // in `problem`, when neither can be used. Leftovers of a killed
    // rendering in an own folder taken anew are removed once nobody wrote
    // them for `othersQuietSeconds` (0: at once). Throws nothing.
    // `rendering` names the cache files that renderings write now.
    std::optional<std::string> Folder(const TJobStore& jobs, const LogSink& log,
                                      long othersQuietSeconds, std::string& problem,
                                      const std::set<std::string>& rendering = {});
    // Why no document may be rendered into `folder` now: its volume is down
    // to its reserve, or has no more room than when a document's pages last
    // did not fit (which is forgotten once it has).
    std::optional<std::string> RoomProblem(const std::string& folder);
    // A document's pages did not fit into `folder`: the next is rendered
    // only once its volume has more room than now, not again in every pass.
    void NoteNoRoom(const std::string& folder);

  private:
    std::string own_;
    std::uint64_t roomWanted_ = 0; // bytes beyond the volume's reserve
};

// Once the OCR places are full, no task waits behind another's backlog: a
// pass begins with the task after the one that last got a place, so that
// places coming free go to the tasks in turn. Without a backlog the tasks
// keep the table's order. Throws nothing.
class TTaskTurns {
  public:
    // The positions of `taskIds` (in the table's order) in the order this
    // pass takes them.
    std::vector<std::size_t> Order(const std::vector<int>& taskIds) const;
    // What became of one task's files in this pass.
    void Note(int taskId, int handedOn, bool heldBack);
    // True when a task was held back in this pass; the turns start anew.
    bool PassEnded();
    // Whether the pass that ended last held files back.
    bool HeldBackLastPass() const { return heldBackLastPass_; }

  private:
    int startAfter_ = 0; // a task's ID; 0: the table's order
    bool heldBack_ = false;
    bool heldBackLastPass_ = false;
};

// One pass: reopens the settings and tasks, checks the OCR jobs and the
// renderings that have ended, handles every active task whose folders
// exist, beginning renderings in `renderings`. Returns the pause before the
// next pass and what kept it from taking files. A stop request ends it
// after the file in hand.
// Throws EAbort when the tables cannot be read (the message is out), and
// ESqlError when the jobs cannot be written.
struct TPassResult {
    int pause = 0; // WaitForNextRun
    // Why the pass took no file at all (the cache without room, the OCR
    // program that cannot be started); each is said once until it passes.
    std::vector<TTaskProblem> noFileTaken;
};
TPassResult RunPass(TDM& dm, const LogSink& log, TNotices& notices, TJobStore& jobs,
                    TCoordination& coordination, TCacheChoice& cache, TTaskTurns& turns,
                    TRenderings& renderings);
