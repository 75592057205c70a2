#include "site/Status.h"

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "shared/ClientRoutines.h"
#include "shared/data/Data.h"
#include "shared/data/JobRow.h"
#include "shared/data/Schema.h"
#include "shared/data/SqlSession.h"
#include "site/JobTime.h"
#include "site/RunnerLiveness.h"
#include "site/SiteSettings.h"
#include "site/SourceRules.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

bool skipped(const TTaskStatus& task) {
    return !task.problems.empty() && SkipsTask(task.problems[0].kind);
}

// The files the scan would find; for an active task that the runner works
// on, also each of them that it cannot read.
void readSource(TTaskStatus& task, std::time_t now) {
    const bool served = task.active && !skipped(task);
    const std::string folder = StripTrailingBackslash(task.source);
    for (const auto& entry :
         platform::listDirectory(folder).value_or(std::vector<platform::DirEntry>{})) {
        if (!IsScannedName(entry.name) || entry.kind == platform::EntryKind::Directory)
            continue;
        const std::string path = folder + "/" + entry.name;
        if (served)
            if (auto problem = SourceEntryProblem(path, entry.kind))
                task.problems.push_back(std::move(*problem));
        if (entry.kind != platform::EntryKind::Regular)
            continue;
        ++task.filesWaiting;
        const std::time_t written = GetFileDateTime(path);
        task.oldestMinutes = std::max(task.oldestMinutes, FileAgeMinutes(written, now));
        task.oldestSeconds = std::max<std::int64_t>(task.oldestSeconds, now - written);
    }
}

// The states listed once, so that an index on the state serves, not a
// scan of the whole history: the open jobs and what stands for a source
// file, and the failed and blank ones of the last day.
QString lateJobsCondition() {
    return QString("%1 AND (%2 OR \"Updated\" >= ?)")
        .arg(StateIn({JobState::Running, JobState::Queued, JobState::Unreadable, JobState::Failed,
                      JobState::Blank}),
             StateIn({JobState::Running, JobState::Queued, JobState::Unreadable}));
}

void countJob(const RunnerSettings& settings, TTaskStatus& task, const TJob& job, std::time_t now) {
    switch (job.state) {
    case JobState::Running:
        ++task.jobsRunning;
        if (JobOverdue(settings, job, now))
            ++task.jobsOverdue;
        break;
    case JobState::Queued:
        ++task.jobsQueued;
        // Nothing moves until somebody mends the destination, the program,
        // the task or the cache.
        for (const auto& [prefix, kind] :
             {std::pair{WaitsForDestination, TaskProblemKind::FolderAccess},
              std::pair{WaitsForProgram, TaskProblemKind::OcrProgram},
              std::pair{WaitsForTask, TaskProblemKind::TaskInactive},
              std::pair{WaitsForRendering, TaskProblemKind::CacheNoRoom}})
            if (job.lastError.starts_with(prefix))
                task.problems.push_back(
                    {kind, "OCR job " + job.lastError + " (" + job.destination + ")"});
        break;
    case JobState::Blank:
        ++task.blankLastDay;
        break;
    case JobState::Failed:
        task.failedLastDay.push_back({job.destination, job.lastError, job.updated});
        break;
    case JobState::Unreadable: {
        // Only while the very file that failed is still there.
        const auto identity = platform::identityOfRegularEntry(job.source);
        if (identity && platform::identityText(*identity) == job.sourceIdentity)
            task.unreadable.push_back({job.source, job.lastError, job.updated});
        break;
    }
    case JobState::Done:
    case JobState::Copied:
        break;
    }
}

void readJobs(const TSqlSession& sql, const RunnerSettings& settings, TTaskStatus& task,
              std::time_t now) {
    for (const TJob& job : SelectJobs(sql, "\"TaskID\" = ? AND " + lateJobsCondition(),
                                      {task.id, static_cast<qlonglong>(now - 24 * 3600)}))
        countJob(settings, task, job, now);
}

// Jobs outlive their task: what became of them is shown under the task's
// number, or a document of it could fail unseen.
std::vector<TTaskStatus> readRemovedTasks(const TSqlSession& sql, const RunnerSettings& settings,
                                          std::time_t now) {
    std::map<int, TTaskStatus> removed;
    const QString condition =
        lateJobsCondition() +
        QString(" AND %1 AND \"TaskID\" NOT IN (SELECT \"ID\" FROM %2)")
            .arg(StateIn({JobState::Running, JobState::Queued, JobState::Failed}),
                 Quoted(schema::TaskTableName));
    for (const TJob& job : SelectJobs(sql, condition, {static_cast<qlonglong>(now - 24 * 3600)})) {
        TTaskStatus& task = removed[job.taskId];
        task.id = job.taskId;
        task.removed = true;
        countJob(settings, task, job, now);
    }
    std::vector<TTaskStatus> tasks;
    for (auto& [id, task] : removed)
        tasks.push_back(std::move(task));
    return tasks;
}

// On SQLite the one runner that holds the lock file; on PostgreSQL every
// runner that holds its lock on the server.
std::vector<TRunnerStatus> readRunners(const TSqlSession& sql, const std::string& dataFolder) {
    const bool shared = sql.Shared();
    if (!shared && !SomeRunnerIsActive(RunnerLockPath(dataFolder)))
        return {};
    const QString table = Quoted(schema::RunnerTableName);
    // A pass stamps the row's heartbeat by the database's clock too: the
    // time since is measured on that one clock, so that a machine whose own
    // clock is off is not taken for late, nor a late one for on time.
    const QString columns = QString("r.\"Host\", r.\"PID\", r.\"LastPass\", "
                                    "%1 - COALESCE(r.\"Heartbeat\", 0), r.\"CacheProblem\", "
                                    "r.\"ProgramProblem\"")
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
        TRunnerStatus runner;
        runner.host = TextOf(q.value(0));
        runner.pid = static_cast<long>(q.value(1).toLongLong());
        runner.lastPass = lastPass;
        runner.secondsSincePass = lastPass ? std::max<std::int64_t>(0, q.value(3).toLongLong()) : 0;
        for (const auto& [column, kind] : {std::pair{4, TaskProblemKind::CacheNoRoom},
                                           std::pair{5, TaskProblemKind::OcrProgram}})
            if (const std::string text = BytesOf(q.value(column)); !text.empty())
                runner.problems.push_back({kind, text});
        runners.push_back(std::move(runner));
    }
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
        if (task.active)
            task.problems = FolderProblems(settings, now);
        readSource(task, now);
        // Nothing is taken, for whatever reason: somebody should look.
        if (task.active && task.filesWaiting > 0 && runnerSettings.waitingAlarmMinutes > 0 &&
            task.oldestMinutes >= runnerSettings.waitingAlarmMinutes)
            task.problems.push_back({TaskProblemKind::WaitingTooLong,
                                     "Oldest file waiting for " +
                                         std::to_string(task.oldestMinutes) +
                                         " min, WaitingAlarmMinutes is " +
                                         std::to_string(runnerSettings.waitingAlarmMinutes)});
        readJobs(sql, runnerSettings, task, now);
        status.tasks.push_back(std::move(task));
    }
    for (TTaskStatus& task : readRemovedTasks(sql, runnerSettings, now))
        status.tasks.push_back(std::move(task));
    for (const TTaskStatus& task : status.tasks)
        if (!task.failedLastDay.empty() || !task.unreadable.empty() || task.jobsOverdue > 0 ||
            !task.problems.empty())
            status.healthy = false;
    status.runners = readRunners(sql, dm.myDatabase.Directory().toStdString());
    if (status.runners.empty())
        status.healthy = false;
    // A runner that takes no file at all holds up every task it serves.
    for (const auto& runner : status.runners)
        for (const auto& problem : runner.problems)
            for (auto& task : status.tasks)
                if (task.active) {
                    task.problems.push_back({problem.kind, "Runner " + runner.host + " PID " +
                                                               std::to_string(runner.pid) + ": " +
                                                               problem.text});
                    status.healthy = false;
                }
    for (auto& runner : status.runners) {
        runner.late =
            runner.lastPass == 0 || runner.secondsSincePass > 3 * status.waitForNextRun + 60;
        if (runner.late)
            status.healthy = false;
    }
    return status;
}
