#pragma once
// The runner's program block and its passes.
#include "runner/Coordination.h"
#include "runner/JobStore.h"
#include "runner/TaskContext.h"
#include "runner/WriteLog.h"

#include <optional>
#include <string>
#include <vector>

class TDM;

// The runner's program block: start-up, the endless polling cycle, and the
// closing lines. Returns the exit code (0 whenever the runner ends by itself).
int RunConsole();

// Where the passes put rendered pages: the cache folder of the temporary
// folder, or, when somebody else made that first, a private folder of the
// runner's own beside it, kept for the runner's life.
class TCacheChoice {
  public:
    // The cache folder for this pass; nothing, with the line that says why
    // in `problem`, when neither can be used. Leftovers of a killed
    // rendering in an own folder taken anew are removed. Throws nothing.
    std::optional<std::string> Folder(const TJobStore& jobs, const LogSink& log,
                                      bool othersMayRender, std::string& problem);

  private:
    std::string own_;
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

// One pass: reopens the settings and tasks, checks the OCR jobs, handles
// every active task whose folders exist. Returns the pause before the next
// pass (WaitForNextRun). A stop request ends it after the file in hand.
// Throws EAbort when the tables cannot be read (the message is out), and
// ESqlError when the jobs cannot be written.
int RunPass(TDM& dm, const LogSink& log, TNotices& notices, TJobStore& jobs,
            TCoordination& coordination, TCacheChoice& cache, TTaskTurns& turns);
