#pragma once
// Follows every document handed to the OCR program until its searchable PDF
// is there: a program that ended without one is started again, and after the
// last attempt the original itself is copied to the destination, so the
// document arrives either way and the log says which.
#include "runner/Coordination.h"
#include "runner/JobStore.h"
#include "runner/WriteLog.h"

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

// Starts the job's program and records the process in the job.
void StartJobProcess(TJob& job);

// Looks at every running job of this runner (on SQLite: of this machine):
// collects the children that ended, marks the jobs whose output is there
// done (their cache files removed), starts the others again or, after the
// last attempt, copies the original to the destination. On a database that
// several runners share, the jobs of a runner that is gone are taken over
// by whichever runner claims them first; their cache files are made anew
// in `cacheDir`, since the ones they name may lie on another machine.
void CheckJobs(TJobStore& store, const LogSink& log, TCoordination* coordination = nullptr,
               const std::string& cacheDir = {});
