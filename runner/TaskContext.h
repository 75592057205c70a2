#pragma once
// What one task's files are handled with during one pass: the task row and
// the settings row as they were read at the start of the pass, and where the
// lines go. Read once, then passed down unchanged, so no step depends on
// where a table's cursor stands. A plain value; nothing here throws.
#include "runner/Notices.h"
#include "runner/WriteLog.h"
#include "site/SiteSettings.h"

#include <string>

class TCoordination;
class TJobStore;

struct TaskContext {
    TaskSettings task;
    RunnerSettings settings;
    // The private cache folder, checked at the start of the pass.
    std::string cacheDir;
    const LogSink& log;
    // The runner's memory of what it has reported once already.
    TNotices& notices;
    // Where hand-offs are recorded.
    TJobStore& jobs;
    // Claims of files among the runners of the database (granted at once
    // where this runner is the only one).
    TCoordination& coordination;

    void WriteLog(const std::string& message) const { ::WriteLog(log, message); }
};
