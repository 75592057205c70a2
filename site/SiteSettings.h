#pragma once
// The rows of the tables config and Task as the runner and the status read
// them: each value once, trimmed to what a pass can work with, so that no
// step depends on where a table's cursor stands. Reading throws nothing: a
// value a row lacks reads as its default.
#include <string>

class TDM;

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
    // OCR programs a runner runs at once; 0: one per processor core.
    int maxOcrJobs = 0;
    // Minutes a file may wait in a source folder before the status calls
    // it a problem; 0: never.
    int waitingAlarmMinutes = 60;
    // A configured OCR program gets the pages as the scanner made them
    // (native resolution and coding), as Glyphon64 always does; off: every
    // page drawn at 300 dpi.
    bool nativePages = false;
};

// The time an OCR program of `pages` pages may take, in seconds.
long OcrTimeLimitSeconds(const RunnerSettings& settings, int pages);
// How many OCR programs a runner runs at once: the setting, else one per
// processor core, so that the machine's page slots stay busy without a
// crowd of programs that only wait for them.
int OcrProgramCap(const RunnerSettings& settings);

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

// The row on which the data module's config table stands.
RunnerSettings ReadRunnerSettings(const TDM& dm);
// The row on which the data module's task table stands.
TaskSettings ReadTaskSettings(const TDM& dm);
