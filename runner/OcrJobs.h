#pragma once
// Follows every document handed to the OCR program until its searchable PDF
// is there: a program that ended without one, or ran over its time, is
// started again, and after the last attempt the original itself is copied
// to the destination, so the document arrives either way and the log says
// which.
#include "platform/Process.h"
#include "runner/Coordination.h"
#include "runner/JobStore.h"
#include "runner/TaskContext.h"
#include "runner/WriteLog.h"

#include <optional>
#include <string>

inline constexpr int OcrAttempts = 3;

struct TRunnerId {
    std::string host;
    long pid = 0;
};
TRunnerId ThisRunner();

// Whether the job's process runs on this machine now (the process of that
// number started when the job's did).
bool JobProcessRuns(const TJob& job);

// How a start of a job's program went.
enum class ProgramStart {
    Started,        // written down, and running now
    NotStarted,     // the program could not be started; the failed attempt is written down
    NotWrittenDown, // the job could not be written: the program never ran
    TakenOver,      // another runner has the job now: the program never ran
};
struct TProgramStart {
    ProgramStart result;
    std::string error; // the engine's words when NotWrittenDown
};

// The one way a job's program starts, at the first hand-off and at every
// retry: a new attempt of the recorded job is started held, the job is
// written down with its process, and only then does the program run. A
// program nobody knew of would write the document a second time at the next
// attempt; one that never ran is started at the next look at the jobs.
// The program's TMPDIR is the folder of `cacheDir`, the runner's cache (as
// inherited when empty), so that it finds its own files beside the TIFF.
// Throws nothing but std::logic_error for a job that is not running.
TProgramStart StartJobProgram(TJobStore& store, TJob& job, const std::string& cacheDir);

// What a look at the jobs works with. On a database that several runners
// share, the jobs of a runner that is gone are taken over by whichever
// runner claims them first (`coordination`); their cache files are made anew
// in `cacheDir`, since the ones they name may lie on another machine.
struct TJobCheck {
    TJobStore& store;
    const LogSink& log;
    const RunnerSettings& settings;
    TCoordination& coordination;
    std::string cacheDir;
    TNotices& notices;
};

// The programs of this runner's jobs (on SQLite: of this machine's) that
// run now. Throws ESqlError.
int ProgramsRunning(const TJobCheck& check);
// The documents of the task that this runner rendered and that wait for
// nothing but a free place. Throws ESqlError.
int DocumentsWaitingForAPlace(const TJobCheck& check, int taskId);
// How many documents of a task a runner renders ahead while every place is
// taken: a place that comes free starts a program at once rather than after
// the next rendering, and a quiet task's document is ready beside a
// backlog's. Places go to the task with the fewest programs running.
inline constexpr int DocumentsRenderedAhead = 1;
// Why the job's destination folder cannot take its document now: missing,
// not writable, or its volume without room for the document beside the
// volume's reserve; nothing when it can. A temporary condition: the job
// waits and keeps its attempts. Throws nothing.
std::optional<std::string> DestinationProblem(const TJob& job);

// Collects the children of this runner that have ended and settles their
// jobs at once: done, started again, or the original delivered; then starts
// queued jobs while places are free. Cheap enough to run between two files.
// Throws ESqlError.
void SettleEndedChildren(const TJobCheck& check);

// Looks at every open job of this runner (on SQLite: of this machine):
// settles the ended ones, ends a program that has worked over its time
// limit (a failed attempt), starts the queued ones while places are free
// (at most OcrProgramCap programs run at once) and their destinations take
// them, and takes over the jobs of runners that are gone. Throws nothing:
// a database that fails costs a line, and the jobs wait.
void CheckJobs(const TJobCheck& check);
