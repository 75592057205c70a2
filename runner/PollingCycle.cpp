#include "runner/PollingCycle.h"

#include "converter/VolumeReserve.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"
#include "platform/Process.h"
#include "platform/StopSignal.h"
#include "platform/VolumeSpace.h"
#include "runner/FileProcessing.h"
#include "runner/JobPruning.h"
#include "runner/JobStore.h"
#include "runner/OcrHandoff.h"
#include "runner/OcrInput.h"
#include "runner/OcrJobs.h"
#include "runner/Renderings.h"
#include "runner/RunnerPresence.h"
#include "runner/SourceScan.h"
#include "runner/TaskContext.h"
#include "shared/ClientRoutines.h"
#include "shared/ProgramOptions.h"
#include "shared/data/Data.h"
#include "shared/data/Schema.h"
#include "shared/data/SqlDialect.h"
#include "site/TaskFolders.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace {

// Folders in which the OCR program of a running job may be writing now: its
// process still runs here, or it belongs to another machine, where nobody
// here can tell. Every destination folder when the jobs cannot be read.
std::optional<std::set<std::string>> FoldersBeingWritten(const TJobStore& jobs) {
    std::set<std::string> folders;
    try {
        const std::string host = platform::hostName();
        for (const TJob& job : jobs.InState(JobState::Running))
            if (job.host != host || JobProcessRuns(job))
                folders.insert(platform::folderOf(job.destination));
    } catch (const ESqlError&) {
        return std::nullopt;
    }
    return folders;
}

// How long a temporary file must have lain unwritten before it counts as a
// leftover: where other runners work on the same folders, one of them may be
// writing it right now; alone, every such file is one.
long QuietSecondsOfLeftovers(const RunnerSettings& settings, bool othersMayWrite) {
    return othersMayWrite ? settings.leftoverQuietSeconds : 0;
}

// The cache files that no running job names: left by a runner killed while
// it rendered, or before it recorded the job, and not written for
// `quietSeconds`. Nothing when the jobs cannot be read.
void RemoveOrphanCacheFilesOf(const TJobStore& jobs, const std::string& cacheDir,
                              const LogSink& log, long quietSeconds,
                              std::set<std::string> inUse = {}) {
    try {
        for (const TJob& job : jobs.Open())
            inUse.insert({job.tiffPath, job.infoPath});
    } catch (const ESqlError&) {
        return;
    }
    RemoveOrphanCacheFiles(cacheDir, inUse, quietSeconds, log);
}

// A runner killed in the middle of a copy leaves the hidden temporary file
// of that copy beside its target, and an OCR program killed with it leaves
// its own; nobody else would ever remove them. Where other runners work on
// the same folders, one of them may be copying right now: only a file
// nobody has written for LeftoverQuietSeconds (ten minutes) is a leftover
// there.
void RemoveLeftoverFiles(TDM& dm, const TJobStore& jobs, const LogSink& log, bool othersMayCopy) {
    dm.OpenManyDataSet({&dm.ConfigTable, &dm.TaskTable});
    const long quietSeconds = QuietSecondsOfLeftovers(ReadRunnerSettings(dm), othersMayCopy);
    std::vector<std::string> folders, destinations;
    for (TTable& tasks = dm.TaskTable; !tasks.Eof(); tasks.Next()) {
        const TaskSettings task = ReadTaskSettings(dm);
        folders.push_back(task.destination);
        destinations.push_back(task.destination);
        folders.push_back(task.backup);
        // The dated backup folders below the backup folder: <year>/<month>.
        for (const auto& year :
             platform::listDirectory(task.backup).value_or(std::vector<platform::DirEntry>{}))
            if (year.kind == platform::EntryKind::Directory)
                for (const auto& month : platform::listDirectory(task.backup + "/" + year.name)
                                             .value_or(std::vector<platform::DirEntry>{}))
                    if (month.kind == platform::EntryKind::Directory)
                        folders.push_back(task.backup + "/" + year.name + "/" + month.name);
    }
    RemoveOrphanCacheFilesOf(jobs, GetCacheDir(), log, quietSeconds);
    const auto beingWritten = FoldersBeingWritten(jobs);
    for (const auto& folder : folders) {
        const bool destination =
            std::find(destinations.begin(), destinations.end(), folder) != destinations.end();
        const bool ocrMayWrite =
            !beingWritten || beingWritten->contains(StripTrailingBackslash(folder));
        for (const auto& entry :
             platform::listDirectory(folder).value_or(std::vector<platform::DirEntry>{})) {
            const bool copy = entry.name.starts_with(platform::CopyTemporaryPrefix);
            const bool ocrOutput =
                destination && !ocrMayWrite && entry.name.starts_with(platform::OcrTemporaryPrefix);
            if (entry.kind != platform::EntryKind::Regular || !(copy || ocrOutput))
                continue;
            const std::string path = folder + "/" + entry.name;
            const auto identity = platform::identityOfRegularEntry(path);
            if (quietSeconds > 0 &&
                (!identity || std::time(nullptr) - identity->modifiedSeconds < quietSeconds))
                continue;
            if (platform::removeFile(path))
                WriteLog(log, "Leftover temporary file removed: " + path);
        }
    }
}

// In a source folder where the runner may not delete, every original would
// be backed up and handed on and then stay; into a destination it may not
// write, no attempt could deliver. No file is taken there. Said once, and
// again when it comes back after being mended.
bool FoldersRefuseWork(const TaskContext& context) {
    for (const auto& [name, folder] : {std::pair{"Source", &context.task.source},
                                       std::pair{"Destination", &context.task.destination}}) {
        const std::string key = std::string(name) + " not writable: " + *folder;
        if (platform::mayChangeEntriesIn(*folder)) {
            context.notices.Forget(key);
            continue;
        }
        if (context.notices.First(key))
            context.WriteLog(std::string(name) + " folder not writable, no file taken: " + *folder);
        return true;
    }
    return false;
}

// Folders of the runner's own that earlier starts made: taking one again
// keeps restarts from leaving a folder each, and lets the sweep find what a
// runner killed while it rendered left there. Only those still private:
// nobody else can have put anything into them.
std::vector<std::string> EarlierOwnFolders(const std::string& parent, const std::string& prefix) {
    std::vector<std::string> folders;
    for (const auto& entry :
         platform::listDirectory(parent).value_or(std::vector<platform::DirEntry>{}))
        if (entry.kind == platform::EntryKind::Directory && entry.name.starts_with(prefix) &&
            !platform::checkPrivateFolder(parent + "/" + entry.name))
            folders.push_back(parent + "/" + entry.name);
    return folders;
}

// Somebody else may have made the cache folder first (a shared /tmp): rather
// than stop all work, the runner uses a private temporary folder of its own
// beside it, for its renderings and as the TMPDIR of the OCR programs it
// starts, and says so once. The new cache, or nothing when even that cannot
// be made.
std::optional<std::string> UseOwnCacheFolder(const std::string& refused, const std::string& problem,
                                             const LogSink& log) {
    const std::string parent = GetTempDir();
    const std::string prefix = "ScandorCache-" + std::to_string(platform::effectiveUserId()) + "-";
    const auto tryFolder =
        [&](const std::optional<std::string>& own) -> std::optional<std::string> {
        if (!own)
            return std::nullopt;
        const std::string cache = *own + "/ScandorCache";
        if (platform::preparePrivateFolder(cache))
            return std::nullopt;
        WriteLog(log, "Cache folder " + refused + " not used, it " + problem + "; using " + cache +
                          " instead");
        return cache;
    };
    // One whose cache cannot be used is passed over, not replaced at every start.
    for (const auto& own : EarlierOwnFolders(parent, prefix))
        if (auto cache = tryFolder(own))
            return cache;
    return tryFolder(platform::makeNewPrivateFolder(parent, prefix));
}

// On SQLite: waits as a standby until this runner holds the active role;
// false when it was stopped first. On a server the role is asked for before
// every pass, where the connection is checked as well.
bool BecomeActive(TRunnerPresence& presence, bool shared, const LogSink& log) {
    if (presence.TryActivate() || shared)
        return true;
    WriteLog(log, "Standby: runner " + std::to_string(presence.ActivePid()) +
                      " is active on this database");
    while (!presence.TryActivate())
        if (!platform::pauseUnlessStopped(1))
            return false;
    WriteLog(log, "Active runner now");
    return true;
}

// Waits until the database answers again: tries again after 1, 2, 4, ...
// seconds, at most WaitForNextRun apart. One line when the connection is
// found lost and one when it is back. False when stopped meanwhile.
bool WaitForDatabase(TDM& dm, const LogSink& log, const TSqlSession& sql, TRunnerPresence& presence,
                     const std::string& error, int longestPause) {
    WriteLog(log, "Database connection lost, no file is taken until it is back: " + error);
    const std::time_t lost = std::time(nullptr);
    for (int pause = 1;; pause = std::min(2 * pause, std::max(longestPause, 1))) {
        if (!platform::pauseUnlessStopped(pause))
            return false;
        dm.DisConnectDB();
        try {
            dm.ConnectDB();
        } catch (const std::exception&) {
            continue;
        }
        if (!sql.Ping())
            break;
    }
    WriteLog(log,
             "Database connection back after " + std::to_string(std::time(nullptr) - lost) + " s");
    presence.ConnectionRenewed();
    return true;
}

// The files whose rendering has ended go on; a cache folder that had no
// room for one is noted, so that no file is rendered into it for nothing.
void SettleRenderingsNoting(TRenderings& renderings, TCacheChoice& cache) {
    for (const auto& folder : SettleRenderings(renderings).cacheWithoutRoom)
        cache.NoteNoRoom(folder);
}

// WaitForNextRun as the config row holds it now (the row the data module
// stands on, the first), read by itself rather than through the data
// module, which would speak of every failure; nothing when it cannot be
// read or there is no row.
std::optional<int> CurrentPause(const TSqlSession& sql) {
    try {
        const auto stored = sql.Single(
            QString("SELECT \"WaitForNextRun\" FROM %1 ORDER BY %2 LIMIT 1")
                .arg(Quoted(schema::ConfigTableName), PhysicalRowIdColumn(sql.Engine())));
        if (stored)
            return PassPauseSeconds(stored->isNull() ? 0 : stored->toInt());
    } catch (const ESqlError&) {
        // The next pass finds out what is wrong with the database.
    }
    return std::nullopt;
}

void RunUntilStopped(TDM& dm, const LogSink& log, TNotices& notices) {
    // A database without its tables is said by the data module and ends the
    // runner (EAbort) before anything of the runner's own is written there.
    dm.OpenManyDataSet({&dm.ConfigTable, &dm.TaskTable});
    const TSqlSession sql(dm.myDatabase.ConnectionName());
    TCoordination coordination(sql, log, notices);
    TRunnerPresence presence(sql, RunnerLockPath(dm.myDatabase.Directory().toStdString()),
                             coordination, log, notices);
    if (!BecomeActive(presence, coordination.Shared(), log))
        return;
    if (!platform::canWatchOthersFiles())
        WriteLog(log, "In-use checks cannot see files that other users' programs hold open "
                      "(neither root nor CAP_LEASE)");
    TJobStore jobs(sql);
    TJobPruning pruning;
    RemoveLeftoverFiles(dm, jobs, log, coordination.Shared());
    TCacheChoice cache;
    TTaskTurns turns;
    // Ended before the claims and the job store go: a stop leaves every
    // file in flight in its source.
    TRenderings renderings(platform::processorCount());
    int pause = ReadRunnerSettings(dm).waitForNextRun;
    std::vector<TTaskProblem> noFileTaken;
    while (!platform::stopRequested()) {
        if (const auto failure = sql.Ping();
            failure && !WaitForDatabase(dm, log, sql, presence, failure->what(), pause))
            return;
        // Without its lock on the server the others count this runner dead
        // and take its work over: it takes nothing until it holds the lock.
        if (!presence.TryActivate()) {
            platform::pauseUnlessStopped(1);
            continue;
        }
        try {
            const TPassResult pass =
                RunPass(dm, log, notices, jobs, coordination, cache, turns, renderings);
            pause = pass.pause;
            noFileTaken = pass.noFileTaken;
            if (const long pruned = pruning.PruneIfDue(sql, ReadRunnerSettings(dm).jobRetentionDays,
                                                       std::time(nullptr));
                pruned > 0)
                WriteLog(log, "Finished jobs older than the retention removed: " +
                                  std::to_string(pruned));
        } catch (const EAbort&) {
            // The tables could not be read; the message is out, and the next
            // round finds out whether the database is gone.
        } catch (const ESqlError& e) {
            // Old jobs cost only room; the next hour tries again.
            WriteLogOnce(log, notices, std::string("Old jobs not pruned: ") + e.what());
        }
        presence.RecordPass(RunnerGraceSeconds(pause, ReadRunnerSettings(dm).reconnectSeconds),
                            noFileTaken);
        // With files held back for want of a place, a program that ends
        // starts the next pass at once: its place does not stand idle. So
        // does a rendering that ends: its file goes on, and its task takes
        // the next one, as soon as it may. A pause changed meanwhile counts
        // from the next second on: a long one entered by mistake needs no
        // restart. A server that stops answering may keep a query waiting
        // for its timeout: it is not asked again in this pause, which keeps
        // its length.
        bool answers = true;
        platform::pauseUntil(
            [&] {
                const std::optional<int> current = answers ? CurrentPause(sql) : std::nullopt;
                answers = current.has_value();
                return pause = current.value_or(pause);
            },
            [&] {
                return renderings.AnyEnded() ||
                       (turns.HeldBackLastPass() && platform::childHasEnded());
            });
    }
    renderings.EndAll();
}

// What keeps every task from being worked on in this pass: the files wait
// in their sources, untouched, rather than being backed up and rendered
// again in every pass for nothing.
std::vector<TTaskProblem> WhyNoFileIsTaken(const RunnerSettings& settings,
                                           const std::string& cacheDir, TCacheChoice& cache) {
    std::vector<TTaskProblem> problems;
    if (auto problem = OcrProgramProblem(OcrProgramPath(settings)))
        problems.push_back({TaskProblemKind::OcrProgram, *problem});
    if (auto problem = cache.RoomProblem(cacheDir))
        problems.push_back({TaskProblemKind::CacheNoRoom, *problem});
    return problems;
}

// Each kind once while it lasts, again once it came back after a pass
// without it.
void SayWhyNoFileIsTaken(const std::vector<TTaskProblem>& problems, const LogSink& log,
                         TNotices& notices) {
    for (const TaskProblemKind kind : {TaskProblemKind::OcrProgram, TaskProblemKind::CacheNoRoom}) {
        const std::string key = std::string("no file taken: ") + TaskProblemKindName(kind);
        const auto problem = std::find_if(problems.begin(), problems.end(),
                                          [&](const TTaskProblem& p) { return p.kind == kind; });
        if (problem == problems.end())
            notices.Forget(key);
        else if (notices.First(key))
            WriteLog(log,
                     problem->text + "; no file taken, the files wait in their source folders");
    }
}

} // namespace

// The only place that reads the task table: each row once, into the value
// that the task's steps get.
std::optional<std::string> TCacheChoice::Folder(const TJobStore& jobs, const LogSink& log,
                                                long othersQuietSeconds, std::string& problem,
                                                const std::set<std::string>& rendering) {
    // Once the runner works beside a refused folder, it stays there.
    if (!own_.empty() && !platform::preparePrivateFolder(own_))
        return own_;
    const std::string cacheDir = GetCacheDir();
    auto cacheProblem = platform::preparePrivateFolder(cacheDir);
    if (!cacheProblem)
        return cacheDir;
    auto own = UseOwnCacheFolder(cacheDir, *cacheProblem, log);
    if (!own) {
        problem = "Cache folder " + cacheDir + " not used, it " + *cacheProblem;
        return std::nullopt;
    }
    own_ = *own;
    // The start's sweep looked into the refused folder.
    RemoveOrphanCacheFilesOf(jobs, own_, log, othersQuietSeconds, rendering);
    return own_;
}

std::optional<std::string> TCacheChoice::RoomProblem(const std::string& folder) {
    auto problem = NoRoomFor(folder, roomWanted_);
    if (!problem)
        roomWanted_ = 0;
    return problem;
}

void TCacheChoice::NoteNoRoom(const std::string& folder) {
    const auto space = platform::volumeSpace(folder);
    const std::uint64_t reserve = space ? VolumeReserve(space->size) : 0;
    roomWanted_ = space && space->available > reserve ? space->available - reserve + 1 : 1;
}

std::vector<std::size_t> TTaskTurns::Order(const std::vector<int>& taskIds) const {
    std::vector<std::size_t> order;
    const auto last = std::find(taskIds.begin(), taskIds.end(), startAfter_);
    const std::size_t first =
        startAfter_ == 0 || last == taskIds.end() ? 0 : (last - taskIds.begin()) + 1;
    for (std::size_t i = 0; i < taskIds.size(); ++i)
        order.push_back((first + i) % taskIds.size());
    return order;
}

void TTaskTurns::Note(int taskId, int handedOn, bool heldBack) {
    if (!heldBack)
        return;
    heldBack_ = true;
    // A task that got nothing keeps its turn.
    if (handedOn > 0)
        startAfter_ = taskId;
}

bool TTaskTurns::PassEnded() {
    const bool heldBack = std::exchange(heldBack_, false);
    heldBackLastPass_ = heldBack;
    if (!heldBack)
        startAfter_ = 0;
    return heldBack;
}

TPassResult RunPass(TDM& dm, const LogSink& log, TNotices& notices, TJobStore& jobs,
                    TCoordination& coordination, TCacheChoice& cache, TTaskTurns& turns,
                    TRenderings& renderings) {
    dm.OpenManyDataSet({&dm.ConfigTable, &dm.TaskTable});
    const RunnerSettings settings = ReadRunnerSettings(dm);
    // Rendered pages are the documents' contents: they go nowhere that
    // another user could have prepared, and no file is taken without them.
    std::string cacheProblem;
    const std::optional<std::string> folder =
        cache.Folder(jobs, log, QuietSecondsOfLeftovers(settings, coordination.Shared()),
                     cacheProblem, renderings.CacheFilesInUse());
    const std::string cacheDir = folder ? StripTrailingBackslash(*folder) : std::string();
    CheckJobs({jobs, log, settings, coordination, cacheDir, notices});
    SettleRenderingsNoting(renderings, cache);
    if (!folder) {
        WriteLog(log, cacheProblem + "; no file taken");
        return {settings.waitForNextRun, {}};
    }
    TPassResult pass{settings.waitForNextRun, WhyNoFileIsTaken(settings, cacheDir, cache)};
    SayWhyNoFileIsTaken(pass.noFileTaken, log, notices);
    std::vector<TaskSettings> rows;
    std::vector<int> ids;
    for (TTable& tasks = dm.TaskTable; !tasks.Eof(); tasks.Next()) {
        rows.push_back(ReadTaskSettings(dm));
        ids.push_back(rows.back().id);
    }
    for (const std::size_t row : turns.Order(ids)) {
        if (platform::stopRequested())
            break;
        const TaskContext context{rows[row], settings, cacheDir, log, notices, jobs, coordination};
        const TaskSettings& task = context.task;
        if (!task.aktiv)
            continue;
        if (auto skip = TaskSkipped(task, std::time(nullptr))) {
            context.WriteLog(skip->message);
        } else if (FoldersRefuseWork(context)) {
            continue;
        } else if (pass.noFileTaken.empty()) {
            TPendingFiles pending = ScanSource(context);
            const TListResult result = ProcessPendingFiles(context, pending, renderings);
            turns.Note(task.id, result.handedOn, result.heldBack);
            if (result.cacheWithoutRoom) {
                cache.NoteNoRoom(cacheDir);
                if (auto problem = cache.RoomProblem(cacheDir))
                    pass.noFileTaken.push_back({TaskProblemKind::CacheNoRoom, *problem});
                // The tasks after it are still looked at, but take nothing.
                SayWhyNoFileIsTaken(pass.noFileTaken, log, notices);
            }
        }
    }
    // The backlog is said again when the next one begins.
    if (!turns.PassEnded())
        notices.Forget("places full");
    return pass;
}

int RunConsole() {
    const LogSink log(stdout);
    TNotices notices;
    std::unique_ptr<TDM> dataModule;
    // Only a stop asked for from outside is a success: a runner that ends
    // by itself could not use its database, and a service manager must see
    // it failed.
    int code = 1;
    try {
        ConsoleMode = true;
        dataModule = std::make_unique<TDM>();
        TDM& dm = *dataModule;
        WriteLog(log, "Vellmark Scandor PRO Console " + ProjectVersion());
        WriteLog(log, "Start Console");
        if (dm.ConnectDB()) {
            WriteLog(log, "Connect DB");
            WriteLog(log, "Scandor Run");
            platform::catchStopSignals();
            RunUntilStopped(dm, log, notices);
            code = 0;
        } else {
            WriteLog(log, "DB connect error");
            dm.DisConnectDB();
        }
    } catch (const std::exception& e) {
        WriteLog(log, e.what());
    }
    dataModule.reset();
    WriteLog(log, "Scandor finish");
    return code;
}
