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
    // The longest a whole document may take to render, in seconds; 0: 60 s
    // and 2 s for each page, never more than the page limit for each page.
    int renderTimeLimit = 0;
    // The address space a rendering may use, in MiB; 0: DefaultRenderMemoryMiB.
    int renderMemoryLimit = 0;
    // Where other runners may be writing too, a half copy or a cache file
    // is a leftover of somebody gone only once nobody wrote it for this
    // many seconds.
    int leftoverQuietSeconds = 600;
    // How long, beyond its pauses, a runner that lost its connection to the
    // server may take to get it back before the others count it dead and
    // take its jobs over: a try to connect takes up to 10 s.
    int reconnectSeconds = 30;
    // A configured OCR program gets the pages as the scanner made them
    // (native resolution and coding), as Glyphon64 always does; off: every
    // page drawn at 300 dpi.
    bool nativePages = false;
};

// The address space of a rendering when no limit is set: 2 GiB and 256 MiB
// for each render thread (one per processor core), room for the largest
// pages real scans have, while a document that asks for more is refused
// long before it could crowd out the machine.
long DefaultRenderMemoryMiB();
// The rendering's address space, in MiB.
long RenderMemoryMiB(const RunnerSettings& settings);

// The pause after a pass for a stored WaitForNextRun: at least a second,
// since a shorter one would turn the passes into a busy loop that floods
// the log; a negative one means none.
int PassPauseSeconds(int waitForNextRun);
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
