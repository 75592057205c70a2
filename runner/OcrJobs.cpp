#include "runner/OcrJobs.h"

#include "converter/ConverterError.h"
#include "converter/VolumeReserve.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"
#include "platform/StopSignal.h"
#include "runner/CopyAside.h"
#include "runner/OcrHandoff.h"
#include "runner/OcrInput.h"
#include "shared/OcrProof.h"
#include "site/JobTime.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

bool JobProcessRuns(const TJob& job) {
    if (job.pid <= 0)
        return false;
    auto start = platform::processStartTime(job.pid);
    return start && *start == job.processStart;
}

namespace {

enum class Delivery { Yes, No, Unknown };

Delivery delivery(const TJob& job) {
    // Another program than ours says by its exit status, when the runner that
    // started it saw that; otherwise only the destination file tells.
    if (!job.defaultProgram)
        return (job.exitStatus ? *job.exitStatus == 0 : platform::isFile(job.destination))
                   ? Delivery::Yes
                   : Delivery::No;
    // Ours ends 0, or 1 when some pages had no text to read: both wrote the
    // document, and left the proof of the very file they wrote. It writes
    // the proof only for a complete file, before the file takes its name,
    // so one killed after that (-1) has delivered as well.
    if (job.exitStatus && *job.exitStatus != 0 && *job.exitStatus != 1 && *job.exitStatus != -1)
        return Delivery::No;
    // A proof that is there but cannot be read now decides nothing: a retry
    // on it would write the document a second time.
    switch (CheckOcrProof(job.infoPath, job.destination)) {
    case OcrProofState::Holds:
        return Delivery::Yes;
    case OcrProofState::Fails:
        return Delivery::No;
    case OcrProofState::Unknown:
        break;
    }
    return Delivery::Unknown;
}

// Ends a program this runner started for a job that is another runner's
// now, leaving the document to that runner; nothing when it has ended.
void EndLostProgram(const TJobStore::TProgram& program, const LogSink& log) {
    // Only the very process this runner started: its number may have been
    // given to another one since.
    if (platform::processStartTime(program.pid) != program.processStart)
        return;
    platform::endProcessGroup(program.pid);
    platform::collectChild(program.pid);
    WriteLog(log, "OCR program ended, its job is another runner's now: " + program.destination);
}

TCacheFiles cacheFiles(const TJob& job) {
    return {job.tiffPath, job.infoPath};
}

// The cache files of an earlier attempt may be gone (removed by the program,
// or lost with a temporary folder): they are made again from the backup.
void renderAgainIfNeeded(TJob& job, const RunnerSettings& settings) {
    if (platform::isFile(job.tiffPath) && platform::isFile(job.infoPath))
        return;
    RemoveCacheFiles(cacheFiles(job));
    const TRendering rendering =
        RenderForOcr(job.backupPath, job.blankPageTol, cacheFiles(job), nullptr, settings,
                     job.defaultProgram || settings.nativePages);
    if (rendering.allBlank)
        throw ConverterError("Alle Seiten leer: " + job.backupPath);
    job.pages = rendering.pages;
}

// The last attempt failed: the original goes to the destination instead,
// and the line says which happened only once it has.
void copyOriginal(TJob& job, const LogSink& log) {
    // The backup is read as it is, never through a link put in its place.
    const platform::OpenedFile backup = platform::openRegularFile(job.backupPath);
    std::string error = backup.error
                            ? std::strerror(backup.error)
                            : std::string("not a regular file: ") + platform::describe(backup.kind);
    if (backup.fd && CopyWithRename(log, backup.fd.get(), job.backupPath, job.destination,
                                    DestinationFileLine, error)) {
        WriteLog(log, "OCR fehlgeschlagen nach " + std::to_string(OcrAttempts) +
                          " Versuchen, Original kopiert: " + job.destination);
        return;
    }
    WriteLog(log, "Original Datei " + job.destination + " konnte nicht kopiert werden");
    job.lastError = error;
}

// A job that another runner took over while this one looked dead is that
// runner's now: this one writes nothing of it, and says so once.
bool writeOrLeave(TJob& job, const TJobCheck& check) {
    if (check.store.Update(job))
        return true;
    WriteLog(check.log,
             "OCR job taken over by another runner meanwhile, left to it: " + job.destination);
    return false;
}

// Whether this runner watches the job: on SQLite every job of this machine,
// on a server the jobs of this runner's row (or, of earlier versions, of its
// host and process).
bool isMine(const TJob& job, const TJobCheck& check) {
    const TRunnerId me = ThisRunner();
    if (!check.coordination.Shared())
        return job.host == me.host;
    if (job.runnerId > 0)
        return job.runnerId == check.coordination.Runner();
    return job.host == me.host && job.runnerPid == me.pid;
}

// The task is gone: nobody wants more work done for it, and its folders
// may serve another purpose now, so no program starts for it and nothing is
// written there. The original stays in the backup, which the job names.
void endForRemovedTask(TJob& job, const TJobCheck& check) {
    const std::string ended = "Task " + std::to_string(job.taskId) + " removed, job ended";
    job.state = JobState::Failed;
    job.pid = 0;
    job.lastError = ended + "; the original stays in the backup: " + job.backupPath;
    if (!writeOrLeave(job, check))
        return;
    RemoveCacheFiles(cacheFiles(job));
    WriteLog(check.log, ended + ": " + job.destination);
}

// The program and its arguments as a hand-off now would have them: the OCR
// settings of this pass and the task's PDFA1, so that a retry or a queued
// start follows a changed setting.
void useCurrentProgram(TJob& job, const TJobStore::TTaskNow& task, const TJobCheck& check) {
    TaskSettings taskSettings;
    taskSettings.id = job.taskId;
    taskSettings.pdfA1 = task.pdfA1;
    const TaskContext context{taskSettings,  check.settings, check.cacheDir,    check.log,
                              check.notices, check.store,    check.coordination};
    job.program = OcrProgramPath(check.settings);
    job.defaultProgram = !check.settings.useExOcr;
    job.arguments = BuildOcrArguments(context, job.tiffPath, job.destination, job.infoPath);
}

// Writes the next attempt's start, or lets the job wait as queued (its
// attempts kept) while its task is not active, no place is free, its
// destination cannot take the document or its program cannot be started;
// each problem is said once. A job whose task is gone ends instead.
void startOrQueue(TJob& job, const TJobCheck& check, bool startedBefore) {
    const LogSink& log = check.log;
    const std::string before = job.lastError;
    // Written when it changes: a job that only goes on waiting costs no write.
    const auto queue = [&] {
        if (job.storedState == JobState::Queued && job.lastError == before)
            return;
        job.state = JobState::Queued;
        job.pid = 0;
        writeOrLeave(job, check);
    };
    const std::optional<TJobStore::TTaskNow> task = check.store.TaskNow(job.taskId);
    if (!task) {
        endForRemovedTask(job, check);
        return;
    }
    // Switched off, the task may be switched on again or removed: its
    // document waits in the cache for that, with its attempts.
    const std::string taskKey = "task inactive: job " + std::to_string(job.id);
    if (!task->active) {
        const std::string inactive = "Task " + std::to_string(job.taskId) + " inactive";
        job.lastError = WaitsForTask + inactive;
        if (check.notices.First(taskKey))
            WriteLog(log, "OCR job waits until its task is active again, " + inactive + ": " +
                              job.destination);
        queue();
        return;
    }
    check.notices.Forget(taskKey);
    useCurrentProgram(job, *task, check);
    const std::string destinationKey = "destination waits: " + platform::folderOf(job.destination);
    if (auto problem = DestinationProblem(job)) {
        job.lastError = WaitsForDestination + *problem;
        if (check.notices.First(destinationKey))
            WriteLog(log, "OCR job waits until the destination takes it, " + *problem + ": " +
                              job.destination);
        queue();
        return;
    }
    check.notices.Forget(destinationKey);
    // Nor does a program that cannot be started cost the job its attempts:
    // the job waits until it can (the pass says why, once).
    if (auto problem = OcrProgramProblem(job.program)) {
        job.lastError = WaitsForProgram + *problem;
        WriteLogOnce(log, check.notices,
                     "OCR job waits until its program can be started, " + *problem);
        queue();
        return;
    }
    if (ProgramsRunning(check) >= OcrProgramCap(check.settings)) {
        queue();
        return;
    }
    try {
        renderAgainIfNeeded(job, check.settings);
    } catch (const std::exception& e) {
        // A cache without room or a file of our own that could not be
        // written says nothing of the document: the job waits with its
        // attempts, as it does for its destination, and is rendered again
        // at the next look. Only the document's own fault, or a backup that
        // is gone, costs an attempt.
        const auto* converter = dynamic_cast<const ConverterError*>(&e);
        if (converter && converter->cause() != ConverterError::Cause::Document &&
            !platform::stopRequested() && platform::isFile(job.backupPath)) {
            job.lastError = WaitsForRendering + std::string(e.what());
            if (check.notices.First("rendering waits: job " + std::to_string(job.id)))
                WriteLog(log, "OCR job waits until its document can be rendered again, " +
                                  std::string(e.what()) + ": " + job.destination);
            queue();
            return;
        }
        check.notices.Forget("rendering waits: job " + std::to_string(job.id));
        job.state = JobState::Running;
        job.pid = 0;
        job.lastError = e.what();
        // A stop is no attempt: the next runner renders the job again.
        if (!platform::stopRequested()) {
            // Counts as an attempt: a backup that cannot be rendered any
            // more must not keep the job alive for ever.
            ++job.attempts;
            WriteLog(log, e.what());
        }
        writeOrLeave(job, check);
        return;
    }
    job.state = JobState::Running;
    const TProgramStart start = StartJobProgram(check.store, job, check.cacheDir);
    switch (start.result) {
    case ProgramStart::Started:
    case ProgramStart::NotStarted:
        WriteLog(log, std::string(startedBefore ? "OCR neu gestartet" : "OCR gestartet") +
                          ", Versuch " + std::to_string(job.attempts) + " von " +
                          std::to_string(OcrAttempts) + ": " + job.destination);
        break;
    case ProgramStart::NotWrittenDown:
        WriteLog(log, "OCR job not written down, started at the next look: " + job.destination +
                          " (" + start.error + ")");
        break;
    case ProgramStart::TakenOver:
        WriteLog(log,
                 "OCR job taken over by another runner meanwhile, left to it: " + job.destination);
        break;
    }
}

// `why` says what became of a program that did not deliver, when more is
// known than its exit status; `attempted` is false for a program ended while
// it only waited for the machine's page slots.
void settle(TJob& job, const TJobCheck& check, const std::string& why = {}, bool attempted = true) {
    const LogSink& log = check.log;
    const Delivery delivered = delivery(job);
    if (delivered == Delivery::Unknown)
        return; // looked at again next pass
    // The cache files, the proof among them, go only once the outcome is
    // written: a job found running again must still find its proof.
    if (delivered == Delivery::Yes) {
        job.state = JobState::Done;
        job.lastError.clear(); // an earlier attempt's failure is history now
        if (writeOrLeave(job, check))
            RemoveCacheFiles(cacheFiles(job));
        return;
    }
    // A job recorded but never started (its runner ended in between, or a
    // stop came first) has no program that could have failed.
    const bool startedBefore = job.attempts > 0;
    if (startedBefore)
        job.lastError = !why.empty()     ? why
                        : job.exitStatus ? "ended with status " + std::to_string(*job.exitStatus) +
                                               " without output"
                                         : "ended without output";
    // A destination that cannot take the document now is no fault of the
    // document, nor is waiting for a slot: such an attempt does not count.
    if (startedBefore && (!attempted || DestinationProblem(job)))
        --job.attempts;
    if (job.attempts >= OcrAttempts) {
        if (!check.store.TaskNow(job.taskId)) {
            endForRemovedTask(job, check);
            return;
        }
        copyOriginal(job, log);
        job.state = JobState::Failed;
        if (writeOrLeave(job, check))
            RemoveCacheFiles(cacheFiles(job));
        return;
    }
    startOrQueue(job, check, startedBefore);
}

} // namespace

TRunnerId ThisRunner() {
    return {platform::hostName(), platform::currentProcessId()};
}

TProgramStart StartJobProgram(TJobStore& store, TJob& job, const std::string& cacheDir) {
    // An earlier attempt's note of its start must not time this one.
    platform::removeFile(OcrStartedPath(job.infoPath));
    ++job.attempts;
    job.exitStatus.reset();
    job.attemptStarted = std::time(nullptr);
    std::optional<platform::HeldChild> program =
        platform::startHeldChild(job.program, job.arguments, job.fileMask,
                                 cacheDir.empty() ? std::string() : platform::folderOf(cacheDir));
    job.pid = program ? program->pid() : 0;
    job.processStart = platform::processStartTime(job.pid).value_or(0);
    try {
        if (!store.Update(job))
            return {ProgramStart::TakenOver, {}};
    } catch (const ESqlError& e) {
        return {ProgramStart::NotWrittenDown, e.what()};
    }
    if (!program)
        return {ProgramStart::NotStarted, {}};
    program->release();
    return {ProgramStart::Started, {}};
}

namespace {

// The job's cache files get new names in this runner's cache, and the
// arguments follow; the next attempt renders them from the backup.
void MoveCacheFiles(TJob& job, const std::string& cacheDir) {
    const TCacheFiles fresh = NewCacheFiles(cacheDir);
    for (auto& argument : job.arguments) {
        for (const auto& [from, to] :
             {std::pair{job.tiffPath, fresh.tiff}, std::pair{job.infoPath, fresh.info}})
            for (size_t at = argument.find(from); !from.empty() && at != std::string::npos;
                 at = argument.find(from, at + to.size()))
                argument.replace(at, from.size(), to);
    }
    if (job.host == platform::hostName())
        RemoveCacheFiles(cacheFiles(job));
    job.tiffPath = fresh.tiff;
    job.infoPath = fresh.info;
}

// A job of a runner that is gone, claimed by this one: it becomes this
// runner's job. False when another runner got it first, or it has ended
// (also when its program had finished its work: the job is marked done).
bool TakeOver(TJob& job, TJobStore& store, long long runnerId, const std::string& cacheDir,
              const LogSink& log) {
    const auto current = store.Get(job.id);
    if (!current || !IsOpen(current->state) || current->owner() != job.owner())
        return false;
    job = *current;
    const TRunnerId me = ThisRunner();
    WriteLog(log, "OCR job of runner " + job.host + " PID " + std::to_string(job.runnerPid) +
                      " taken over: " + job.destination);
    // A process of this machine that still runs is watched, not doubled.
    const bool sameMachine = job.host == me.host;
    const bool runsHere = sameMachine && JobProcessRuns(job);
    // A program that ended with its work done needs no new attempt. Its
    // proof lies in the cache of the machine that ran it: from another
    // machine only the destination can tell.
    const Delivery proof = !runsHere && sameMachine ? delivery(job) : Delivery::No;
    if (proof == Delivery::Unknown)
        return false; // looked at again next pass
    const bool delivered =
        !runsHere && (sameMachine ? proof == Delivery::Yes : platform::isFile(job.destination));
    if (!runsHere && !delivered) {
        MoveCacheFiles(job, cacheDir);
        job.pid = 0;
        job.exitStatus.reset();
    }
    job.host = me.host;
    job.runnerPid = me.pid;
    job.runnerId = runnerId;
    if (delivered) {
        job.state = JobState::Done;
        job.lastError.clear();
        if (store.Update(job) && sameMachine)
            RemoveCacheFiles(cacheFiles(job));
        return false;
    }
    // Only one runner's write finds the owner it read: the others leave it.
    return store.Update(job);
}

// A program that works longer than its pages can take hangs, or is
// stopped: it is ended, and the attempt counts as failed. Ours notes when it
// got its first page slot; until then it waits behind the other documents,
// which may take their own limit each, and a program ended while it only
// waited has not failed.
void endIfOverdue(TJob& job, const TJobCheck& check) {
    if (!JobOverdue(check.settings, job, std::time(nullptr)))
        return;
    platform::endProcessGroup(job.pid);
    const TJobTime time = JobTimeOf(check.settings, job);
    const bool waiting = time.waiting;
    const std::string why = (waiting ? "waited longer than " : "over its time limit of ") +
                            std::to_string(time.allowed) + " s";
    WriteLog(check.log, "OCR program " + why + ", ended: " + job.destination);
    job.exitStatus = -1;
    // Alone it waited for nothing but itself.
    settle(job, check, why, !waiting || ProgramsRunning(check) == 0);
}

void CheckJob(TJob& job, bool mine, const TJobCheck& check) {
    TCoordination& coordination = check.coordination;
    if (!mine && coordination.ClaimJob(job.id).result != ClaimResult::Taken)
        return;
    try {
        if (mine || TakeOver(job, check.store, coordination.Runner(), check.cacheDir, check.log)) {
            if (job.state == JobState::Queued) {
                startOrQueue(job, check, job.attempts > 0);
                if (!mine)
                    coordination.ReleaseJob(job.id);
                return;
            }
            // A child that ended since the last collection still tells how.
            if (!JobProcessRuns(job) && !job.exitStatus && job.runnerPid == ThisRunner().pid)
                job.exitStatus = platform::collectChild(job.pid);
            if (!JobProcessRuns(job))
                settle(job, check);
            else
                endIfOverdue(job, check);
        }
    } catch (const std::exception& e) {
        WriteLog(check.log, e.what());
    }
    if (!mine)
        coordination.ReleaseJob(job.id);
}

// The queued jobs in the order in which they get places: first the tasks
// with the fewest programs of this runner running, so that a quiet task's
// document does not wait behind a backlog's; oldest first within.
std::vector<TJob> QueuedInTurn(const TJobCheck& check) {
    std::map<int, int> running;
    for (const TJob& job : check.store.InState(JobState::Running))
        if (isMine(job, check) && JobProcessRuns(job))
            ++running[job.taskId];
    std::vector<TJob> queued = check.store.InState(JobState::Queued);
    std::stable_sort(queued.begin(), queued.end(), [&](const TJob& a, const TJob& b) {
        return running[a.taskId] < running[b.taskId];
    });
    return queued;
}

} // namespace

void SettleEndedChildren(const TJobCheck& check) {
    const TRunnerId me = ThisRunner();
    const long long key = check.coordination.Runner();
    const auto children = platform::reapChildren();
    for (const auto& ended : children) {
        check.store.NoteExit(key, me.host, me.pid, ended.pid, ended.exitStatus);
        auto job = check.store.RunningChild(key, me.host, me.pid, ended.pid);
        if (!job)
            continue;
        try {
            settle(*job, check);
        } catch (const std::exception& e) {
            WriteLog(check.log, e.what());
        }
    }
    // Places have come free: the documents that wait for one go on, in
    // turn.
    if (children.empty())
        return;
    for (TJob& job : QueuedInTurn(check)) {
        if (ProgramsRunning(check) >= OcrProgramCap(check.settings) || platform::stopRequested())
            return;
        if (!isMine(job, check))
            continue;
        try {
            startOrQueue(job, check, job.attempts > 0);
        } catch (const std::exception& e) {
            WriteLog(check.log, e.what());
        }
    }
}

int ProgramsRunning(const TJobCheck& check) {
    int running = 0;
    for (const TJob& job : check.store.InState(JobState::Running))
        if (isMine(job, check) && JobProcessRuns(job))
            ++running;
    return running;
}

int DocumentsWaitingForAPlace(const TJobCheck& check, int taskId) {
    int waiting = 0;
    for (const TJob& job : check.store.InState(JobState::Queued))
        if (job.taskId == taskId && isMine(job, check) && job.lastError.empty())
            ++waiting;
    return waiting;
}

std::optional<std::string> DestinationProblem(const TJob& job) {
    const std::string folder = platform::folderOf(job.destination);
    if (!platform::isDirectory(folder))
        return "destination folder missing: " + folder;
    if (!platform::mayChangeEntriesIn(folder))
        return "destination folder not writable: " + folder;
    const auto backup = platform::identityOfRegularEntry(job.backupPath);
    if (auto room = NoRoomFor(folder, backup ? backup->size : 0))
        return *room;
    return std::nullopt;
}

void CheckJobs(const TJobCheck& check) {
    TCoordination& coordination = check.coordination;
    try {
        // A runner that was cut off long enough to be counted dead finds its
        // jobs taken over: the new owner starts them again, so its own
        // programs would write the same documents a second time.
        for (const auto& program : check.store.ProgramsOfLostJobs())
            EndLostProgram(program, check.log);
        SettleEndedChildren(check);
        const bool shared = coordination.Shared();
        const long grace =
            RunnerGraceSeconds(check.settings.waitForNextRun, check.settings.reconnectSeconds);
        // Running jobs first, so that their ended programs free places for
        // the queued ones, which then take them in turn.
        std::vector<TJob> open = check.store.InState(JobState::Running);
        for (TJob& queued : QueuedInTurn(check))
            open.push_back(std::move(queued));
        for (TJob& job : open) {
            if (platform::stopRequested())
                return;
            const bool mine = isMine(job, check);
            if (mine || (shared && !check.cacheDir.empty() &&
                         // Taking over the jobs of a runner not known to be dead
                         // could start a document twice.
                         coordination.OwnerAlive(job, grace) == Answer::No))
                CheckJob(job, mine, check);
        }
    } catch (const ESqlError& e) {
        // The jobs wait in the database; the next pass looks again.
        WriteLog(check.log, std::string("OCR jobs not checked: ") + e.what());
    }
}
