#include "runner/OcrJobs.h"

#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "converter/PDFToTiff.h"
#include "shared/RenameAside.h"

namespace {

bool processRuns(const TJob& job) {
    auto start = platform::processStartTime(job.pid);
    return start && *start == job.processStart;
}

bool outputArrived(const TJob& job) {
    // Another program than ours says by its exit status, when the runner that
    // started it saw that; otherwise only the destination file tells.
    if (!job.defaultProgram && job.exitStatus)
        return *job.exitStatus == 0;
    return platform::isFile(job.destination);
}

void removeCacheFiles(const TJob& job) {
    platform::removeFile(job.tiffPath);
    platform::removeFile(job.infoPath);
}

// The cache files of an earlier attempt may be gone (removed by the program,
// or lost with a temporary folder): they are made again from the backup.
void renderAgainIfNeeded(const TJob& job) {
    if (platform::isFile(job.tiffPath) && platform::isFile(job.infoPath))
        return;
    removeCacheFiles(job);
    TPDFToTiff converter;
    bool hasText = false;
    converter.PDFRenderFromFile(job.backupPath, hasText);
    if (job.blankPageTol >= 0)
        converter.RemoveBlankPages(job.blankPageTol / 10000.0);
    converter.SaveTiff(job.tiffPath);
    converter.SaveDocInfo(job.infoPath);
}

void copyOriginal(TJob& job, const LogSink& log) {
    WriteLog(log, "OCR fehlgeschlagen nach " + std::to_string(OcrAttempts) +
                      " Versuchen, Original kopiert: " + job.destination);
    if (platform::isFile(job.destination)) {
        WriteLog(log, "Die Datei " + job.destination + " existiert bereits und wird umbenannt");
        RenameAside(job.destination);
    }
    std::string error;
    if (!platform::copyFileDurably(job.backupPath, job.destination, error)) {
        WriteLog(log, "Original Datei " + job.destination + " konnte nicht kopiert werden");
        job.lastError = error;
    }
}

void settle(TJob& job, TJobStore& store, const LogSink& log) {
    if (outputArrived(job)) {
        removeCacheFiles(job);
        job.state = "done";
        store.Update(job);
        return;
    }
    job.lastError = job.exitStatus ? "ended with status " + std::to_string(*job.exitStatus) + " without output"
                                   : "ended without output";
    if (job.attempts >= OcrAttempts) {
        copyOriginal(job, log);
        removeCacheFiles(job);
        job.state = "failed";
        store.Update(job);
        return;
    }
    try {
        renderAgainIfNeeded(job);
        StartJobProcess(job);
        WriteLog(log, "OCR neu gestartet, Versuch " + std::to_string(job.attempts) + " von " +
                          std::to_string(OcrAttempts) + ": " + job.destination);
    } catch (const std::exception& e) {
        // Counts as an attempt: a backup that cannot be rendered any more
        // must not keep the job alive for ever.
        ++job.attempts;
        job.pid = 0;
        job.lastError = e.what();
        WriteLog(log, e.what());
    }
    store.Update(job);
}

} // namespace

TRunnerId ThisRunner() { return {platform::hostName(), platform::currentProcessId()}; }

void StartJobProcess(TJob& job) {
    ++job.attempts;
    job.exitStatus.reset();
    job.pid = platform::startChild(job.program, job.arguments, job.fileMask).value_or(0);
    job.processStart = platform::processStartTime(job.pid).value_or(0);
}

void CheckJobs(TJobStore& store, const LogSink& log) {
    const TRunnerId me = ThisRunner();
    for (const auto& ended : platform::reapChildren())
        store.NoteExit(me.host, me.pid, ended.pid, ended.exitStatus);
    for (TJob& job : store.InState("running")) {
        if (job.host != me.host || (job.pid > 0 && processRuns(job)))
            continue;
        try {
            settle(job, store, log);
        } catch (const std::exception& e) {
            WriteLog(log, e.what());
        }
    }
}
