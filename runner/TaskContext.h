#pragma once
// What one task's files are handled with during one pass: the task row and
// the settings row as they were read at the start of the pass, and where the
// lines go. Read once, then passed down unchanged, so no step depends on
// where a table's cursor stands.
#include "runner/Notices.h"
#include "runner/WriteLog.h"

#include <string>

class TCoordination;
class TDM;
class TJobStore;

// The config row's values that the runner uses.
struct RunnerSettings {
    int waitForNextRun = 0;
    int waitFoNextFile = 0;
    bool useExOcr = false;
    std::string ocrAppPath;
    std::string ocrAppName;
    std::string ocrAppParam;
    // The longest a page may take to render, in seconds.
    int pageTimeLimit = 120;
    // The longest an OCR program may run, in seconds; 0: ten minutes and
    // one more per page.
    int ocrTimeLimit = 0;
    // Days a finished job is kept in the job table; 0: for ever.
    int jobRetentionDays = 90;
};

// The time an OCR program of `pages` pages may take, in seconds.
long OcrTimeLimitSeconds(const RunnerSettings& settings, int pages);

// The task row's columns that the runner uses, as stored (not trimmed).
struct TaskSettings {
    int id = 0;
    bool aktiv = false;
    std::string source;
    std::string destination;
    std::string backup;
    int fileLiveTime = 0;
    bool backupDateDir = false;
    bool blankPageDel = false;
    int blankPageTol = 0;
    bool pdfA1 = false;
    bool pdfTextIgnore = false;
};

struct TaskContext {
    TaskSettings task;
    RunnerSettings settings;
    // The private cache folder, checked at the start of the pass.
    std::string cacheDir;
    const LogSink& log;
    // The runner's memory of what it has reported once already.
    TNotices& notices;
    // Where hand-offs are recorded; none in tests of single steps.
    TJobStore* jobs;
    // Claims of files among the runners of the database; none: this runner
    // is the only one.
    TCoordination* coordination = nullptr;

    void WriteLog(const std::string& message) const { ::WriteLog(log, message); }
};

// The row on which the data module's config table stands.
RunnerSettings ReadRunnerSettings(const TDM& dm);
// The row on which the data module's task table stands.
TaskSettings ReadTaskSettings(const TDM& dm);
