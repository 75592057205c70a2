/*
 * Copies the rows on which the data module's config and task tables stand into plain structs, and
 * works out the limits that depend on them. The reading functions move no cursor, so the caller
 * must have opened the tables and placed them on the wanted row. Several numeric settings use 0
 * for "nothing set"; the functions taking a RunnerSettings replace that with a figure computed
 * from the processor cores or the page count when it is asked for.
 */
#include "site/SiteSettings.h"

#include "shared/data/Data.h"
#include "shared/data/SqlSession.h"

#include <algorithm>
#include <thread>

namespace {
std::string text(const TField& field) {
    return TextOf(field.AsString());
}
} // namespace

RunnerSettings ReadRunnerSettings(const TDM& dm) {
    RunnerSettings s;
    // Raised here, so that whoever computes with the struct sees the real pause: a stored 0
    // becomes 1, and CollectStatus then calls a runner late after 3 * 1 + 60 = 63 s.
    s.waitForNextRun = PassPauseSeconds(dm.ConfigTableWaitForNextRun.AsInteger());
    s.waitFoNextFile = std::max(0, dm.ConfigTableWaitFoNextFile.AsInteger());
    s.useExOcr = dm.ConfigTableUseExOCR.AsBoolean();
    s.ocrAppPath = text(dm.ConfigTableOcrAppPath);
    s.ocrAppName = text(dm.ConfigTableOcrAppName);
    s.ocrAppParam = text(dm.ConfigTableOcrAppParam);
    // Settings of later versions, empty in an older row: the defaults.
    if (const TField* pageLimit = dm.ConfigTable.FindField("PageTimeLimit");
        pageLimit && pageLimit->AsInteger() > 0)
        s.pageTimeLimit = pageLimit->AsInteger();
    if (const TField* ocrLimit = dm.ConfigTable.FindField("OcrTimeLimit"))
        s.ocrTimeLimit = std::max(0, ocrLimit->AsInteger());
    // Null has to be told from 0 here: null keeps the struct's 90 days, while a stored 0 means for
    // ever.
    if (const TField* retention = dm.ConfigTable.FindField("JobRetentionDays");
        retention && !retention->IsNull())
        s.jobRetentionDays = std::max(0, retention->AsInteger());
    if (const TField* cap = dm.ConfigTable.FindField("MaxOcrJobs"))
        s.maxOcrJobs = std::max(0, cap->AsInteger());
    // The same distinction: 0 switches the alarm off, null leaves it at 60 minutes.
    if (const TField* alarm = dm.ConfigTable.FindField("WaitingAlarmMinutes");
        alarm && !alarm->IsNull())
        s.waitingAlarmMinutes = std::max(0, alarm->AsInteger());
    if (const TField* renderLimit = dm.ConfigTable.FindField("RenderTimeLimit"))
        s.renderTimeLimit = std::max(0, renderLimit->AsInteger());
    if (const TField* memory = dm.ConfigTable.FindField("RenderMemoryLimit"))
        s.renderMemoryLimit = std::max(0, memory->AsInteger());
    // No waiting at all would take another runner's copy in the making for
    // a leftover, and a runner that reconnects for dead.
    if (const TField* quiet = dm.ConfigTable.FindField("LeftoverQuietSeconds");
        quiet && quiet->AsInteger() > 0)
        s.leftoverQuietSeconds = quiet->AsInteger();
    if (const TField* reconnect = dm.ConfigTable.FindField("ReconnectSeconds");
        reconnect && reconnect->AsInteger() > 0)
        s.reconnectSeconds = reconnect->AsInteger();
    if (const TField* native = dm.ConfigTable.FindField("NativePages"))
        s.nativePages = native->AsBoolean();
    return s;
}

long DefaultRenderMemoryMiB() {
    // hardware_concurrency() may return 0 when the count is unknown, which then counts as one
    // core. With 8 cores this gives 2048 + 8 * 256 = 4096 MiB.
    return 2048L + 256L * static_cast<long>(std::max(1u, std::thread::hardware_concurrency()));
}

long RenderMemoryMiB(const RunnerSettings& settings) {
    return settings.renderMemoryLimit > 0 ? settings.renderMemoryLimit : DefaultRenderMemoryMiB();
}

int PassPauseSeconds(int waitForNextRun) {
    return std::max(1, waitForNextRun);
}

long OcrTimeLimitSeconds(const RunnerSettings& settings, int pages) {
    if (settings.ocrTimeLimit > 0)
        return settings.ocrTimeLimit;
    // 5 pages get (10 + 5) * 60 = 900 s; a page count of zero or less still gets 600 s.
    return (10L + std::max(0, pages)) * 60L;
}

int OcrProgramCap(const RunnerSettings& settings) {
    if (settings.maxOcrJobs > 0)
        return settings.maxOcrJobs;
    // Without the lower bound, an unknown core count would give a cap of 0 programs.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

TaskSettings ReadTaskSettings(const TDM& dm) {
    TaskSettings t;
    t.id = dm.TaskTableID.AsInteger();
    t.aktiv = dm.TaskTableAktiv.AsBoolean();
    t.source = text(dm.TaskTableSource);
    t.destination = text(dm.TaskTableDestination);
    t.backup = text(dm.TaskTableBackup);
    t.fileLiveTime = std::max(0, dm.TaskTableFileLiveTime.AsInteger());
    t.backupDateDir = dm.TaskTableBackupDateDir.AsBoolean();
    t.blankPageDel = dm.TaskTableBlankPageDel.AsBoolean();
    t.blankPageTol = dm.TaskTableBlankPageTol.AsInteger();
    t.pdfA1 = dm.TaskTablePDFA1.AsBoolean();
    t.pdfTextIgnore = dm.TaskTablePDFTextIgnore.AsBoolean();
    return t;
}
