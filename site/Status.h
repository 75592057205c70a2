#pragma once
// What an operator or a monitoring check wants to know at a glance: per task
// the files waiting and how old the oldest is, the OCR jobs running and the
// ones that failed lately, and whether a runner is working.
#include "site/StatusProblems.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class TDM;

struct TFailedJob {
    std::string destination;
    std::string lastError;
    std::int64_t when = 0;
};

struct TTaskStatus {
    int id = 0;
    std::string source;
    bool active = false;
    // No row of the task is left, but jobs of it are: running ones finish,
    // no program starts for it again, and the ones ended for that stand
    // among the failed. Such an entry has no source and no files waiting.
    bool removed = false;
    int filesWaiting = 0;
    long oldestMinutes = 0;         // of the files waiting
    std::int64_t oldestSeconds = 0; // the same to the second, for machines
    int jobsRunning = 0;
    int jobsQueued = 0;  // rendered, waiting for a place or a destination that takes them
    int jobsOverdue = 0; // of those, running longer than their time limit
    std::vector<TFailedJob> failedLastDay;
    int blankLastDay = 0; // documents of blank pages only, not handed on
    // Files of the source folder that cannot be rendered as they are; the
    // destination is their path, the error why.
    std::vector<TFailedJob> unreadable;
    // Of an active task: why the runner skips it or cannot serve it; of any
    // task: its OCR jobs that wait for something (its destination, its
    // program, the task to be active again).
    std::vector<TTaskProblem> problems;
};

// A runner at work on the database.
struct TRunnerStatus {
    std::string host;
    long pid = 0;
    std::int64_t lastPass = 0; // 0: none yet, by the runner's own clock
    // Since the last pass by the database's clock, which every machine on
    // a shared server reads alike; 0 with no pass yet.
    std::int64_t secondsSincePass = 0;
    // No pass yet, or the last one lies longer back than three pauses and
    // a minute.
    bool late = false;
    // Why its last pass took no file (CacheNoRoom, OcrProgram); each is a
    // problem of every active task too.
    std::vector<TTaskProblem> problems;
};

struct TServiceStatus {
    // The tasks in the table's order, then the removed tasks that have
    // jobs open or failed in the last 24 hours, by ID.
    std::vector<TTaskStatus> tasks;
    // The runners at work: on SQLite the active one, on PostgreSQL all.
    std::vector<TRunnerStatus> runners;
    int waitForNextRun = 0;
    // Unhealthy when a job failed in the last 24 hours (a job of a removed
    // task too) or runs over its time, a source file cannot be rendered, a
    // task has a problem, no runner is active, or a runner is late.
    bool healthy = true;
};

// Reads the figures through the data module (connected). Throws ESqlError
// when the jobs or runners cannot be read, EAbort (after the data module's
// message) when the tables cannot be opened.
TServiceStatus CollectStatus(TDM& dm, std::time_t now);
