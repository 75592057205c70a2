/*
 * Gathers the state of the scan service from the database and the source folders and prints it as
 * text, JSON or Prometheus figures. RunStatus opens the data module and hands it to CollectStatus,
 * which walks the task table, lets readSource look at the folder and readJobs at the job table,
 * and then asks readRunners who is at work. The filled TServiceStatus goes to one renderer, and
 * its health becomes the exit code. One `now`, taken before connecting, is passed through, so the
 * ages of files and jobs agree with the printed time.
 */
#include "runner/Status.h"

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/LocaleText.h"
#include "runner/Coordination.h"
#include "runner/FileProcessing.h"
#include "runner/RunnerPresence.h"
#include "runner/SourceScan.h"
#include "runner/StatusJson.h"
#include "runner/StatusPrometheus.h"
#include "runner/TaskContext.h"
#include "shared/ClientRoutines.h"
#include "shared/VisibleText.h"
#include "shared/data/Data.h"
#include "shared/data/Schema.h"
#include "shared/data/SqlSession.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// Looks at the first problem alone: a MissingFolder or FolderAlias standing behind another problem
// does not count, so whatever fills `problems` must put these two kinds in front.
bool skipped(const TTaskStatus& task) {
    return !task.problems.empty() && (task.problems[0].kind == TaskProblemKind::MissingFolder ||
                                      task.problems[0].kind == TaskProblemKind::FolderAlias);
}

// The files the scan would find; for an active task that the runner works
// on, also each of them that it cannot read.
void readSource(TTaskStatus& task, std::time_t now) {
    // Settled before the loop, because the loop appends to the very list that the answer rests on.
    const bool served = task.active && !skipped(task);
    const std::string folder = StripTrailingBackslash(task.source);
    for (const auto& entry :
         platform::listDirectory(folder).value_or(std::vector<platform::DirEntry>{})) {
        if (!IsScannedName(entry.name) || entry.kind == platform::EntryKind::Directory)
            continue;
        const std::string path = folder + "/" + entry.name;
        // Links and other irregular entries are checked too, so this must stand before the test
        // that keeps them out of the count.
        if (served)
            if (auto problem = SourceEntryProblem(path, entry.kind))
                task.problems.push_back(std::move(*problem));
        if (entry.kind != platform::EntryKind::Regular)
            continue;
        // Counted whatever its age: ScanFolder holds back files younger than fileLiveTime, so with
        // a limit of 10 minutes a file 3 minutes old is waiting here but not yet taken there.
        ++task.filesWaiting;
        const std::time_t written = GetFileDateTime(path);
        task.oldestMinutes = std::max(task.oldestMinutes, FileAgeMinutes(written, now));
        task.oldestSeconds = std::max<std::int64_t>(task.oldestSeconds, now - written);
    }
}

// Sorts the task's jobs by state into counts and lists. Running and unreadable jobs are fetched
// however old they are, failed and blank ones when updated in the last 24 hours: with `now` at
// 1000000 the bound is 913600, and a job updated in that very second still counts.
void readJobs(const TSqlSession& sql, const RunnerSettings& settings, TTaskStatus& task,
              std::time_t now) {
    QSqlQuery q = sql.Run(
        QString("SELECT \"State\", \"Destination\", \"LastError\", \"Updated\", \"Source\", "
                "\"SourceIdentity\", \"Pages\", \"AttemptStarted\" FROM %1 WHERE \"TaskID\" = ? "
                // The states listed once, so that the index on task and
                // state serves, not a scan of the whole history.
                "AND \"State\" IN ('running', 'unreadable', 'failed', 'blank') AND (\"State\" IN "
                "('running', 'unreadable') OR \"Updated\" >= ?) ORDER BY \"ID\"")
            .arg(Quoted(schema::JobTableName)),
        {task.id, static_cast<qlonglong>(now - 24 * 3600)});
    while (q.next()) {
        const std::string state = TextOf(q.value(0));
        if (state == "running") {
            ++task.jobsRunning;
            // A job without a start time reads as 0 and is not called overdue. With a limit of 600
            // seconds a job started 600 seconds ago is in time, one started 601 seconds ago is
            // overdue; it stays in jobsRunning as well.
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
            // The file may have been replaced or removed since the job failed. An identity that
            // differs from the stored one, or none at all, leaves the job out. The entry carries
            // the source path where a failed job carries its destination.
            const auto identity = platform::identityOfRegularEntry(source);
            if (identity && platform::identityText(*identity) == TextOf(q.value(5)))
                task.unreadable.push_back({source, TextOf(q.value(2)), q.value(3).toLongLong()});
        }
    }
}

// On SQLite the one runner that holds the lock file; on PostgreSQL every
// runner that holds its lock on the server.
std::vector<TRunnerStatus> readRunners(const TSqlSession& sql, const std::string& dataFolder) {
    // The lock decides, not the table: a killed process cannot remove its row, so on SQLite the
    // lock file is asked first, and without a holder no row is believed.
    const bool shared = sql.Shared();
    if (!shared && !SomeRunnerIsActive(RunnerLockPath(dataFolder)))
        return {};
    const QString table = Quoted(schema::RunnerTableName);
    // A pass stamps the row's heartbeat by the database's clock too: the
    // time since is measured on that one clock, so that a machine whose own
    // clock is off is not taken for late, nor a late one for on time.
    const QString columns = QString("r.\"Host\", r.\"PID\", r.\"LastPass\", "
                                    "%1 - COALESCE(r.\"Heartbeat\", 0)")
                                .arg(sql.NowSql());
    QSqlQuery q = sql.Run(
        shared ? QString("SELECT %1 FROM %2 r WHERE %3 ORDER BY r.\"Host\", r.\"PID\"")
                     .arg(columns, table, RunnerLockHeld("r"))
               : QString("SELECT %1 FROM %2 r WHERE r.\"Active\" = TRUE ORDER BY r.\"ID\" DESC "
                         "LIMIT 1")
                     .arg(columns, table));
    std::vector<TRunnerStatus> runners;
    while (q.next()) {
        const std::int64_t lastPass = q.value(2).toLongLong();
        // A runner without a pass gets 0 seconds, so lastPass must be looked at to tell it from
        // one that has just made a pass. A negative difference, as after the database's clock was
        // set back, is raised to 0 as well.
        runners.push_back({TextOf(q.value(0)), static_cast<long>(q.value(1).toLongLong()), lastPass,
                           lastPass ? std::max<std::int64_t>(0, q.value(3).toLongLong()) : 0});
    }
    // An empty list means that no runner is active, which would be wrong here, as the lock is
    // held. On PostgreSQL an empty result does mean that, since the query itself asks for the
    // locks.
    if (!shared && runners.empty())
        runners.push_back({}); // active, but its row is not readable
    return runners;
}

} // namespace

// Findings can turn `healthy` to false and nothing sets it back. Blank-page jobs are counted
// without affecting it. Exceptions are not caught here; RunStatus turns them into output.
TServiceStatus CollectStatus(TDM& dm, std::time_t now) {
    TServiceStatus status;
    const TSqlSession sql(dm.myDatabase.ConnectionName());
    dm.OpenManyDataSet({&dm.ConfigTable, &dm.TaskTable});
    const RunnerSettings runnerSettings = ReadRunnerSettings(dm);
    status.waitForNextRun = runnerSettings.waitForNextRun;
    for (TTable& tasks = dm.TaskTable; !tasks.Eof(); tasks.Next()) {
        // ReadTaskSettings is given no row: it reads the record on which the loop stands, so the
        // position of TaskTable must not be moved before Next.
        const TaskSettings settings = ReadTaskSettings(dm);
        TTaskStatus task;
        task.id = settings.id;
        task.source = settings.source;
        task.active = settings.aktiv;
        // An inactive task is spared the folder check, so its missing folder raises no alarm; its
        // failed or unreadable jobs still do.
        if (task.active)
            task.problems = FolderProblems(settings, now);
        readSource(task, now);
        readJobs(sql, runnerSettings, task, now);
        if (!task.failedLastDay.empty() || !task.unreadable.empty() || task.jobsOverdue > 0 ||
            !task.problems.empty())
            status.healthy = false;
        status.tasks.push_back(std::move(task));
    }
    status.runners = readRunners(sql, dm.myDatabase.Directory().toStdString());
    if (status.runners.empty())
        status.healthy = false;
    for (auto& runner : status.runners) {
        // With waitForNextRun at 300 the limit is 3 * 300 + 60 = 960 seconds: 960 is in time, 961
        // is late. The test for no pass comes separately, since its 0 seconds would otherwise look
        // punctual.
        runner.late =
            runner.lastPass == 0 || runner.secondsSincePass > 3 * status.waitForNextRun + 60;
        if (runner.late)
            status.healthy = false;
    }
    return status;
}

// Running and failed counts are printed even at zero, the other job counts when there is something
// to tell: an idle task reads "Task 3 /scans: 0 waiting, 0 OCR running, 0 failed in 24 h".
std::string FormatStatus(const TServiceStatus& status) {
    std::string out;
    for (const auto& task : status.tasks) {
        out += "Task " + std::to_string(task.id) + (task.active ? "" : " (inactive)") + " " +
               VisibleText(task.source) + ": " + std::to_string(task.filesWaiting) + " waiting";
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
        for (const auto& problem : task.problems)
            out += "  problem: " + VisibleText(problem.text) + "\n";
        for (const auto& file : task.unreadable)
            out += "  unreadable: " + VisibleText(file.destination) + ": " +
                   VisibleText(file.lastError) + "\n";
        for (const auto& failed : task.failedLastDay)
            out += "  failed: " + VisibleText(failed.destination) + ": " +
                   VisibleText(failed.lastError) + "\n";
    }
    if (status.runners.empty())
        out += "Runner: none active\n";
    for (const auto& runner : status.runners) {
        out += "Runner: " + VisibleText(runner.host) + " PID " + std::to_string(runner.pid) +
               ", last pass ";
        out +=
            runner.lastPass
                ? platform::localTimestamp(timespec{static_cast<std::time_t>(runner.lastPass), 0}) +
                      " (" + std::to_string(runner.secondsSincePass) + " s ago)"
                : std::string("none yet");
        if (runner.late && runner.lastPass)
            out += ", late";
        out += "\n";
    }
    out += status.healthy ? "Status: OK\n" : "Status: ATTENTION\n";
    return out;
}

namespace {

std::string Render(StatusFormat format, const TServiceStatus& status, std::time_t now) {
    switch (format) {
    case StatusFormat::Json:
        return StatusJson(status, now);
    case StatusFormat::Prometheus:
        return StatusPrometheus(status, now);
    case StatusFormat::Text:
        break;
    }
    return FormatStatus(status);
}

std::string RenderFailure(StatusFormat format, const std::string& error, std::time_t now) {
    switch (format) {
    case StatusFormat::Json:
        return StatusJsonFailure(error, now);
    case StatusFormat::Prometheus:
        return StatusPrometheusFailure(now);
    case StatusFormat::Text:
        break;
    }
    return error + "\n";
}

} // namespace

int RunStatus(StatusFormat format) {
    // The data module's messages are lines for people: in the text they go
    // where the text goes, beside a document they would break it.
    ConsoleMode = format == StatusFormat::Text;
    // The module says why it gave up and then raises the bare abort: the
    // document names the module's reason, not "Operation abgebrochen".
    std::string reason;
    const auto keepReason = [&](const std::string& message) {
        if (reason.empty())
            reason = message;
    };
    // The handler refers to the local `reason`, so the previous one must be back in place before
    // this function returns.
    const auto previous = std::exchange(ShowMessageDialog, keepReason);
    const std::time_t now = std::time(nullptr);
    std::string out, error;
    int code = 1;
    try {
        auto dm = std::make_unique<TDM>();
        if (dm->ConnectDB()) {
            const TServiceStatus status = CollectStatus(*dm, now);
            out = Render(format, status, now);
            code = status.healthy ? 0 : 1;
        } else {
            error = "DB connect error";
        }
    } catch (const EAbort& e) {
        error = reason.empty() ? e.what() : reason;
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The data module lived inside the try block and is gone by now, so messages from its
    // destruction still met the handler above.
    ShowMessageDialog = previous;
    if (!error.empty()) {
        if (format != StatusFormat::Text)
            std::fprintf(stderr, "%s\n", error.c_str());
        out = RenderFailure(format, error, now);
    }
    // Output is buffered, so a full disk may not show before the flush. Even a healthy status
    // returns 1 when it could not be written.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return 1;
    return code;
}
