#include "runner/Status.h"

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/LocaleText.h"
#include "runner/Coordination.h"
#include "runner/FileProcessing.h"
#include "runner/RunnerPresence.h"
#include "runner/SourceScan.h"
#include "runner/TaskContext.h"
#include "shared/ClientRoutines.h"
#include "shared/LogText.h"
#include "shared/data/Data.h"
#include "shared/data/Schema.h"
#include "shared/data/SqlSession.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

void countWaiting(TTaskStatus& task, std::time_t now) {
    const std::string folder = StripTrailingBackslash(task.source);
    for (const auto& entry :
         platform::listDirectory(folder).value_or(std::vector<platform::DirEntry>{})) {
        if (entry.kind != platform::EntryKind::Regular || !IsScannedName(entry.name))
            continue;
        ++task.filesWaiting;
        task.oldestMinutes = std::max(
            task.oldestMinutes, FileAgeMinutes(GetFileDateTime(folder + "/" + entry.name), now));
    }
}

void readJobs(const TSqlSession& sql, const RunnerSettings& settings, TTaskStatus& task,
              std::time_t now) {
    QSqlQuery q = sql.Run(
        QString("SELECT \"State\", \"Destination\", \"LastError\", \"Updated\", \"Source\", "
                "\"SourceIdentity\", \"Pages\", \"AttemptStarted\" FROM %1 WHERE \"TaskID\" = ? "
                "AND (\"State\" IN "
                "('running', 'unreadable') OR (\"State\" IN ('failed', 'blank') AND "
                "\"Updated\" >= ?)) ORDER BY \"ID\"")
            .arg(Quoted(schema::JobTableName)),
        {task.id, static_cast<qlonglong>(now - 24 * 3600)});
    while (q.next()) {
        const std::string state = TextOf(q.value(0));
        if (state == "running") {
            ++task.jobsRunning;
            const std::int64_t started = q.value(7).toLongLong();
            if (started > 0 && now - started > OcrTimeLimitSeconds(settings, q.value(6).toInt()))
                ++task.jobsOverdue;
        } else if (state == "blank") {
            ++task.blankLastDay;
        } else if (state == "failed") {
            task.failedLastDay.push_back(
                {BytesOf(q.value(1)), TextOf(q.value(2)), q.value(3).toLongLong()});
        } else {
            // Only while the very file that failed is still there.
            const std::string source = BytesOf(q.value(4));
            const auto identity = platform::identityOfRegularEntry(source);
            if (identity && IdentityText(*identity) == TextOf(q.value(5)))
                task.unreadable.push_back({source, TextOf(q.value(2)), q.value(3).toLongLong()});
        }
    }
}

// On SQLite the one runner that holds the lock file; on PostgreSQL every
// runner that holds its lock on the server.
std::vector<TRunnerStatus> readRunners(const TSqlSession& sql, const std::string& dataFolder) {
    const bool shared = sql.Shared();
    if (!shared && !SomeRunnerIsActive(RunnerLockPath(dataFolder)))
        return {};
    const QString table = Quoted(schema::RunnerTableName);
    QSqlQuery q = sql.Run(
        shared ? QString("SELECT r.\"Host\", r.\"PID\", r.\"LastPass\" FROM %1 r WHERE %2 "
                         "ORDER BY r.\"Host\", r.\"PID\"")
                     .arg(table, RunnerLockHeld("r"))
               : QString("SELECT \"Host\", \"PID\", \"LastPass\" FROM %1 WHERE \"Active\" = "
                         "TRUE ORDER BY \"ID\" DESC LIMIT 1")
                     .arg(table));
    std::vector<TRunnerStatus> runners;
    while (q.next())
        runners.push_back({TextOf(q.value(0)), static_cast<long>(q.value(1).toLongLong()),
                           q.value(2).toLongLong()});
    if (!shared && runners.empty())
        runners.push_back({}); // active, but its row is not readable
    return runners;
}

} // namespace

TServiceStatus CollectStatus(TDM& dm, std::time_t now) {
    TServiceStatus status;
    const TSqlSession sql(dm.myDatabase.ConnectionName());
    dm.OpenManyDataSet({&dm.ConfigTable, &dm.TaskTable});
    const RunnerSettings runnerSettings = ReadRunnerSettings(dm);
    status.waitForNextRun = runnerSettings.waitForNextRun;
    for (TTable& tasks = dm.TaskTable; !tasks.Eof(); tasks.Next()) {
        const TaskSettings settings = ReadTaskSettings(dm);
        TTaskStatus task;
        task.id = settings.id;
        task.source = settings.source;
        task.active = settings.aktiv;
        countWaiting(task, now);
        readJobs(sql, runnerSettings, task, now);
        if (!task.failedLastDay.empty() || !task.unreadable.empty() || task.jobsOverdue > 0)
            status.healthy = false;
        status.tasks.push_back(std::move(task));
    }
    status.runners = readRunners(sql, dm.myDatabase.Directory().toStdString());
    if (status.runners.empty())
        status.healthy = false;
    for (const auto& runner : status.runners)
        if (runner.lastPass == 0 || now - runner.lastPass > 3 * status.waitForNextRun + 60)
            status.healthy = false;
    return status;
}

std::string FormatStatus(const TServiceStatus& status, std::time_t now) {
    std::string out;
    for (const auto& task : status.tasks) {
        out += "Task " + std::to_string(task.id) + (task.active ? "" : " (inactive)") + " " +
               EscapeControlCharacters(task.source) + ": " + std::to_string(task.filesWaiting) +
               " waiting";
        if (task.filesWaiting > 0)
            out += ", oldest " + std::to_string(task.oldestMinutes) + " min";
        out += ", " + std::to_string(task.jobsRunning) + " OCR running";
        if (task.jobsOverdue > 0)
            out += " (" + std::to_string(task.jobsOverdue) + " over their time)";
        out += ", " + std::to_string(task.failedLastDay.size()) + " failed in 24 h";
        if (task.blankLastDay > 0)
            out += ", " + std::to_string(task.blankLastDay) + " of blank pages only";
        if (!task.unreadable.empty())
            out += ", " + std::to_string(task.unreadable.size()) + " unreadable";
        out += "\n";
        for (const auto& file : task.unreadable)
            out += "  unreadable: " + EscapeControlCharacters(file.destination) + ": " +
                   EscapeControlCharacters(file.lastError) + "\n";
        for (const auto& failed : task.failedLastDay)
            out += "  failed: " + EscapeControlCharacters(failed.destination) + ": " +
                   EscapeControlCharacters(failed.lastError) + "\n";
    }
    if (status.runners.empty())
        out += "Runner: none active\n";
    for (const auto& runner : status.runners) {
        out += "Runner: " + runner.host + " PID " + std::to_string(runner.pid) + ", last pass ";
        out +=
            runner.lastPass
                ? platform::localTimestamp(timespec{static_cast<std::time_t>(runner.lastPass), 0}) +
                      " (" + std::to_string(now - runner.lastPass) + " s ago)"
                : std::string("none yet");
        out += "\n";
    }
    out += status.healthy ? "Status: OK\n" : "Status: ATTENTION\n";
    return out;
}

int RunStatus(StatusFormat /*format*/) {
    ConsoleMode = true;
    try {
        auto dm = std::make_unique<TDM>();
        if (!dm->ConnectDB()) {
            std::fputs("DB connect error\n", stdout);
            return 1;
        }
        const std::time_t now = std::time(nullptr);
        const TServiceStatus status = CollectStatus(*dm, now);
        const std::string text = FormatStatus(status, now);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return status.healthy ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stdout, "%s\n", e.what());
        return 1;
    }
}
