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

// Starts the job's program held, and records the process, the attempt and
// the time in the job: the caller writes the job down, then releases it.
std::optional<platform::HeldChild> StartJobProcess(TJob& job);

// What a look at the jobs works with. On a database that several runners
// share, the jobs of a runner that is gone are taken over by whichever
// runner claims them first (`coordination`); their cache files are made anew
// in `cacheDir`, since the ones they name may lie on another machine.
struct TJobCheck {
    TJobStore& store;
    const LogSink& log;
    const RunnerSettings& settings;
    TCoordination* coordination = nullptr;
    std::string cacheDir;
};

// Collects the children of this runner that have ended and settles their
// jobs at once: done, started again, or the original delivered. Cheap
// enough to run between two files. Throws ESqlError.
void SettleEndedChildren(const TJobCheck& check);

// Looks at every running job of this runner (on SQLite: of this machine):
// settles the ended ones, ends a program that has run over its time limit
// (a failed attempt), and takes over the jobs of runners that are gone.
void CheckJobs(const TJobCheck& check);
