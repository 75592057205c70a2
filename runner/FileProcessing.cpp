#include "runner/FileProcessing.h"

#include "converter/ConverterError.h"
#include "converter/VolumeReserve.h"
#include "platform/FileSystem.h"
#include "platform/SharedFolderRights.h"
#include "platform/StopSignal.h"
#include "runner/Coordination.h"
#include "runner/CopyAside.h"
#include "runner/JobStore.h"
#include "runner/OcrHandoff.h"
#include "runner/OcrInput.h"
#include "runner/OcrJobs.h"
#include "runner/RenderChild.h"
#include "runner/Renderings.h"
#include "runner/SourceScan.h"
#include "shared/ClientRoutines.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>

namespace {

// Deletes a source that has left the runner's hands and paces the next one.
// A name that now stands for another file, or a file somebody is writing,
// holds contents that exist nowhere else: it stays for the next pass.
void FinishFile(const TaskContext& context, const TSourceFile& source, const TFileClaim& claim,
                FileOutcome outcome) {
    if (!DeletesSource(outcome))
        return;
    // Without the claim another runner may be at the file; the job, if any,
    // stands for it, and whoever takes it next finds that (AlreadyHandedOff).
    if (!claim.stillHeld())
        context.WriteLog(
            "Claim on the file lost with the database connection, kept for next run: " +
            source.path);
    else if (!platform::stillSameFile(source.path, source.file.identity) ||
             platform::isOpenForWriting(source.fd()).value_or(false))
        context.WriteLog("File changed while it was processed, kept for next run: " + source.path);
    else if (!platform::removeFile(source.path)) {
        // Said once: the job stands for the file, so the next passes only
        // try the delete again.
        if (context.notices.First("cannot delete: " + source.path))
            context.WriteLog("Can not delete File: " + source.path);
    } else if (outcome == FileOutcome::AlreadyHandedOff) {
        context.WriteLog("Already handed to OCR, source removed: " + source.path);
    }
    if (PausesAfter(outcome))
        platform::pauseUnlessStopped(context.settings.waitFoNextFile);
}

// Opens a listed file for processing; nothing, with its line, when it is
// gone, is no regular file, cannot be read or is still being written.
std::optional<TSourceFile> OpenSourceFile(const TaskContext& context, const std::string& path) {
    TSourceFile source{path, platform::openRegularFile(path)};
    using platform::EntryKind;
    if (source.file.kind == EntryKind::Missing) {
        context.WriteLog("File not Exists " + path);
        return std::nullopt;
    }
    if (source.file.kind != EntryKind::Regular) {
        NoteIrregularFile(context, path, source.file.kind);
        return std::nullopt;
    }
    if (!source.file.fd) {
        context.WriteLog("File can not be opened: " + path + " (" +
                         std::strerror(source.file.error) + ")");
        return std::nullopt;
    }
    // Said once while it is written, not in every pass.
    const std::string writingKey = BeingWrittenKey(path);
    if (platform::isOpenForWriting(source.fd()).value_or(false)) {
        if (context.notices.First(writingKey))
            context.WriteLog("File is still being written, wait for next run " + path);
        return std::nullopt;
    }
    context.notices.Forget(writingKey);
    return source;
}

// The OCR program's files get the rights of the backup copy: no more for
// group and others than the original has; the service itself keeps reading
// and writing its own.
unsigned OutputFileCreationMask(const TSourceFile& source) {
    return 0777u & ~platform::rightsOfCopy(source.file.identity.mode);
}

// What every job of a source file records.
TJob NewJob(const TaskContext& context, const TSourceFile& source, const std::string& backupPath,
            const std::string& destination) {
    TJob job;
    job.taskId = context.task.id;
    job.source = source.path;
    job.backupPath = backupPath;
    job.destination = destination;
    job.defaultProgram = !context.settings.useExOcr;
    job.fileMask = OutputFileCreationMask(source);
    job.blankPageTol = context.task.blankPageDel ? context.task.blankPageTol : -1;
    job.sourceIdentity = SourceIdentityText(source);
    const TRunnerId me = ThisRunner();
    job.host = me.host;
    job.runnerPid = me.pid;
    job.runnerId = context.coordination.Runner();
    return job;
}

// Records what became of a file that is not handed to OCR as a job of
// that outcome. Throws ESqlError.
void RecordOutcome(const TaskContext& context, const TSourceFile& source,
                   const std::string& backupPath, const std::string& destination, JobState state,
                   const std::string& reason = {}) {
    TJob job = NewJob(context, source, backupPath, destination);
    job.state = state;
    job.lastError = reason;
    context.jobs.Add(job);
}

// A runner that ended between recording a file's job and deleting the file
// leaves it in the source folder: it is not handed off a second time. A file
// that could not be rendered is not rendered again while it is unchanged.
std::optional<FileOutcome> TakeFile(const TaskContext& context, TSourceFile& source,
                                    std::unique_ptr<TFileClaim>& claim, TRenderings& renderings) {
    const std::string identity = SourceIdentityText(source);
    if (context.jobs.HandedOff(context.task.id, source.path, identity))
        return FileOutcome::AlreadyHandedOff;
    if (context.jobs.Unreadable(context.task.id, source.path, identity))
        return FileOutcome::KnownUnreadable;
    return BeginFile(context, source, claim, renderings);
}

// What the notices said of a file that is worked on, and what follows
// from its outcome.
void EndFile(const TaskContext& context, const TSourceFile& source, const TFileClaim& claim,
             FileOutcome outcome) {
    // Worked on now: if it stays, the next pass announces it again; a file
    // known unreadable as it is was not.
    if (outcome != FileOutcome::KnownUnreadable)
        context.notices.Forget(AddedFileKey(source.path));
    FinishFile(context, source, claim, outcome);
}

std::string InUseKey(const std::string& source) {
    return "destination in use: " + source;
}

std::string AsideFailedKey(const std::string& source) {
    return "destination not renamed aside: " + source;
}

// The waits and refusals said of files that are no longer listed are
// forgotten with them: a file of that name later is a new one.
void ForgetWaitsOfFilesGone(const TaskContext& context, const TPendingFiles& pending) {
    std::set<std::string> inUse, aside;
    for (int i = 0; i < pending.Count(); ++i) {
        inUse.insert(InUseKey(pending.At(i)));
        aside.insert(AsideFailedKey(pending.At(i)));
    }
    const std::string folder = StripTrailingBackslash(context.task.source) + "/";
    context.notices.ForgetOthersIn(InUseKey(folder), inUse);
    context.notices.ForgetOthersIn(AsideFailedKey(folder), aside);
}

// Frees the destination's name. An older file that cannot be renamed aside
// (an immutable file, a folder that refuses it) refuses it in every pass:
// said once for the file, tried again quietly, and said once more when it
// goes.
bool ClearDestination(const TaskContext& context, const std::string& source,
                      const std::string& destination) {
    const std::string key = AsideFailedKey(source);
    const bool saidBefore = context.notices.Knows(key);
    if (!saidBefore ? MakeRoom(context.log, destination, DestinationFileLine)
                    : RenameExistingFile(destination)) {
        if (saidBefore) {
            context.WriteLog(DestinationFileLine + destination +
                             " existiert bereits und wird umbenannt");
            context.notices.Forget(key);
        }
        return true;
    }
    if (context.notices.First(key))
        context.WriteLog("Older file could not be renamed aside, kept for next run: " + source +
                         " (destination " + destination + ")");
    return false;
}

// Remembers a document that cannot be rendered, so that it is tried again
// only with new contents; --status lists it until then.
void NoteUnreadable(const TaskContext& context, const TSourceFile& source,
                    const std::string& backupPath, const std::string& destination,
                    const std::string& reason) {
    try {
        context.jobs.ForgetUnreadable(context.task.id, source.path);
        RecordOutcome(context, source, backupPath, destination, JobState::Unreadable, reason);
    } catch (const ESqlError& e) {
        // It is only rendered again next pass.
        WriteLogOnce(context.log, context.notices,
                     std::string("Unreadable file not recorded: ") + e.what());
    }
}

// The rest of a file's processing once its rendering has ended: the
// outcome, with its line.
FileOutcome CompleteFile(TFileInFlight& file, const TRenderResult& result) {
    const TaskContext& context = file.context;
    const TaskSettings& task = context.task;
    const TSourceFile& source = file.source;
    const std::string& path = source.path;
    const std::string& destination = file.destination;
    const std::string& backupPath = file.backupPath;
    const TCacheFiles& cache = file.cache;
    // The claim may have gone with the database connection while the
    // document rendered: another runner may be at the file now, and
    // whatever this one recorded or started would be done twice.
    if (!file.claim->stillHeld()) {
        RemoveCacheFiles(cache);
        context.WriteLog(
            "Claim on the file lost with the database connection, kept for next run: " + path);
        return FileOutcome::HandOffFailed;
    }
    TRendering rendering;
    std::vector<std::string> arguments;
    try {
        rendering = TakeRendering(result, cache);
        WriteRenderingNotes(context.log, result);
        if (!rendering.allBlank)
            arguments = BuildOcrArguments(context, cache.tiff, destination, cache.info);
    } catch (const EUnreadableDocument& e) {
        context.WriteLog(e.what());
        NoteUnreadable(context, source, backupPath, destination, e.what());
        return FileOutcome::RenderFailed;
    } catch (const ConverterError& e) {
        context.WriteLog(e.what());
        return e.cause() == ConverterError::Cause::Room ? FileOutcome::CacheWithoutRoom
                                                        : FileOutcome::RenderFailed;
    } catch (const std::exception& e) {
        context.WriteLog(e.what());
        return FileOutcome::RenderFailed;
    }
    if (rendering.allBlank) {
        context.WriteLog("Alle Seiten leer: " + path);
        // Recorded before the source goes, so that the document is accounted
        // for and a runner that ends right now does not take it again.
        try {
            RecordOutcome(context, source, backupPath, destination, JobState::Blank);
        } catch (const ESqlError& e) {
            context.WriteLog("Job not recorded, kept for next run: " + path + " (" + e.what() +
                             ")");
            return FileOutcome::HandOffFailed;
        }
        return FileOutcome::AllPagesBlank;
    }
    if (task.pdfTextIgnore && rendering.hasText) {
        std::string error;
        if (!CopyWithRename(context.log, source.fd(), path, destination, BackupFileLine, error)) {
            context.WriteLog("Original Datei " + destination + " konnte nicht kopiert werden");
            return FileOutcome::TextPdfNotCopied;
        }
        context.WriteLog("Kopiere original Datei " + destination);
        // Recorded before the source goes, so that a runner that ends right
        // now does not copy it a second time; the copy is complete already,
        // so a record that fails keeps nothing back.
        try {
            RecordOutcome(context, source, backupPath, destination, JobState::Copied);
        } catch (const ESqlError& e) {
            WriteLogOnce(context.log, context.notices,
                         std::string("Copied file not recorded: ") + e.what());
        }
        return FileOutcome::CopiedTextPdf;
    }
    context.WriteLog("Speicher neue Datei " + destination);
    try {
        TJob job = NewJob(context, source, backupPath, destination);
        job.tiffPath = cache.tiff;
        job.infoPath = cache.info;
        job.arguments = arguments;
        job.pages = rendering.pages;
        // Rendered ahead while every place is taken, it waits for the next.
        const TJobCheck jobCheck{context.jobs,         context.log,      context.settings,
                                 context.coordination, context.cacheDir, context.notices};
        job.state = ProgramsRunning(jobCheck) >= OcrProgramCap(context.settings)
                        ? JobState::Queued
                        : JobState::Running;
        StartOcrApp(context, job);
    } catch (const std::exception& e) {
        context.WriteLog(e.what());
        RemoveCacheFiles(cache);
        return FileOutcome::HandOffFailed;
    }
    return FileOutcome::HandedToOcr;
}

} // namespace

std::string SourceIdentityText(const TSourceFile& source) {
    return platform::identityText(source.file.identity);
}

TListResult ProcessPendingFiles(const TaskContext& context, TPendingFiles& pending,
                                TRenderings& renderings) {
    TListResult result;
    const TJobCheck jobCheck{context.jobs,         context.log,      context.settings,
                             context.coordination, context.cacheDir, context.notices};
    const std::string placesFull = "places full";
    ForgetWaitsOfFilesGone(context, pending);
    try {
        for (; pending.Count() > 0 && !platform::stopRequested(); pending.DeleteFirst()) {
            // One rendering of a task at a time, and no more than the
            // machine can run: the rest of the list waits in the source.
            if (renderings.BusyFor(context.task.id) || renderings.Full())
                return result;
            const std::string path = pending.First();
            // No more programs than places, and no more documents rendered
            // than the next place needs: the files beyond wait in the
            // source, untouched, and the backlog is said once.
            if (const int cap = OcrProgramCap(context.settings);
                ProgramsRunning(jobCheck) >= cap &&
                DocumentsWaitingForAPlace(jobCheck, context.task.id) >= DocumentsRenderedAhead) {
                if (context.notices.First(placesFull))
                    context.WriteLog("OCR programs at their limit of " + std::to_string(cap) +
                                     ", further files wait in their source folders");
                result.heldBack = true;
                return result;
            }
            auto claim = std::make_unique<TFileClaim>(context.coordination, context.task.id, path);
            // A database that does not answer ends the pass; the runner
            // then finds the outage, reports it once and waits for the server.
            if (claim->result() == ClaimResult::Failed) {
                context.WriteLog("File not claimed, kept for next run: " + path + " (" +
                                 claim->claim().error + ")");
                return result;
            }
            if (claim->result() == ClaimResult::HeldElsewhere)
                continue;
            // Another runner may have finished the file a moment ago.
            if (context.coordination.Shared() && !platform::entryExists(path))
                continue;
            // A file the runner could not delete afterwards would be backed
            // up and handed on, then stay: it is not taken at all.
            if (platform::entryExists(path) && !platform::mayRemoveEntry(path)) {
                if (context.notices.First("cannot delete: " + path))
                    context.WriteLog("File can not be deleted, not taken: " + path);
                continue;
            }
            if (auto source = OpenSourceFile(context, path)) {
                const std::optional<FileOutcome> outcome =
                    TakeFile(context, *source, claim, renderings);
                if (!outcome)
                    return result; // rendering; the file goes on when it ends
                EndFile(context, *source, *claim, *outcome);
                if (*outcome == FileOutcome::HandedToOcr)
                    ++result.handedOn;
                if (*outcome == FileOutcome::CacheWithoutRoom) {
                    result.cacheWithoutRoom = true;
                    return result;
                }
            }
            // A long list must not leave ended programs or renderings
            // unseen until its end.
            SettleEndedChildren(jobCheck);
            const TSettledRenderings settled = SettleRenderings(renderings);
            result.handedOn += settled.handedOn;
            if (!settled.cacheWithoutRoom.empty()) {
                result.cacheWithoutRoom = true;
                return result;
            }
        }
    } catch (const std::exception& e) {
        context.WriteLog(e.what());
    }
    return result;
}

std::optional<FileOutcome> BeginFile(const TaskContext& context, TSourceFile& source,
                                     std::unique_ptr<TFileClaim>& claim, TRenderings& renderings) {
    const TaskSettings& task = context.task;
    const std::string& path = source.path;
    const std::string destination = RebasePath(task.source, path, task.destination);

    if (!WaitForFile(context, path, destination, 5))
        return FileOutcome::DestinationInUse;
    // A destination whose volume is full would fail every attempt: the file
    // waits in the source until there is room, said once.
    const std::string roomKey = "no room in the destination " + platform::folderOf(destination);
    if (auto problem = NoRoomFor(platform::folderOf(destination), source.file.identity.size)) {
        if (context.notices.First(roomKey))
            context.WriteLog("Destination has no room, files wait: " + *problem);
        return FileOutcome::DestinationUnavailable;
    }
    context.notices.Forget(roomKey);
    if (!ClearDestination(context, path, destination))
        return FileOutcome::DestinationNotCleared;
    std::string backupPath;
    bool reportedBefore = false;
    if (!BackupFile(context, source, &backupPath, &reportedBefore)) {
        if (!reportedBefore)
            context.WriteLog("Die Datei " + destination + " konnte nicht gesichert werden");
        return FileOutcome::BackupFailed;
    }
    context.WriteLog("Render File: " + path);
    const TCacheFiles cache = NewCacheFiles(context.cacheDir);
    const int blankPageTol = task.blankPageDel ? task.blankPageTol : -1;
    std::unique_ptr<TRenderChild> child;
    try {
        child =
            std::make_unique<TRenderChild>(RenderProgramPath(), source.fd(),
                                           RenderRequestFor(context.settings, blankPageTol, cache,
                                                            NativePagesFor(context.settings)),
                                           RenderBackstop(context.settings));
    } catch (const std::exception& e) {
        // Said once: it fails alike for every file until it is mended.
        WriteLogOnce(context.log, context.notices, e.what());
        return FileOutcome::RenderFailed;
    }
    if (blankPageTol >= 0)
        context.WriteLog("Entferne Leerseiten");
    renderings.Add(std::make_unique<TFileInFlight>(
        TFileInFlight{context, std::move(claim), std::move(source), destination, backupPath, cache,
                      std::move(child)}));
    return std::nullopt;
}

TSettledRenderings SettleRenderings(TRenderings& renderings) {
    TSettledRenderings settled;
    for (const auto& file : renderings.TakeEnded()) {
        const FileOutcome outcome = CompleteFile(*file, *file->child->Poll());
        EndFile(file->context, file->source, *file->claim, outcome);
        if (outcome == FileOutcome::HandedToOcr)
            ++settled.handedOn;
        if (outcome == FileOutcome::CacheWithoutRoom)
            settled.cacheWithoutRoom.push_back(file->context.cacheDir);
    }
    return settled;
}

bool WaitForFile(const TaskContext& context, const std::string& source, const std::string& path,
                 int minutes) {
    const std::string key = InUseKey(source);
    const std::time_t now = std::time(nullptr);
    if (!IsFileInUse(path)) {
        // The end of a wait is said as its beginning was.
        if (context.notices.Knows(key))
            context.WriteLog("File no longer in use after " +
                             std::to_string(std::max(
                                 0L, static_cast<long>(now - context.notices.Since(key, now)))) +
                             " s: " + path);
        context.notices.Forget(key);
        return true;
    }
    // Counted across passes, so that the other files go on meanwhile and a
    // stop is never kept waiting; after the limit the file is renamed aside
    // under its writer.
    const long limit = minutes * 60L;
    const bool begins = context.notices.First(key);
    const long waited = std::max(1L, static_cast<long>(now - context.notices.Since(key, now)));
    if (begins)
        context.WriteLog("File is in use, wait for file... Sec " + std::to_string(waited) + "/" +
                         std::to_string(limit) + " " + path);
    if (waited > limit) {
        context.WriteLog("File still in use after " + std::to_string(limit) +
                         " s, renamed aside all the same: " + path);
        context.notices.Forget(key);
        return true;
    }
    return false;
}

bool IsFileInUse(const std::string& path) {
    return platform::isFileInUse(path);
}

bool BackupFile(const TaskContext& context, const TSourceFile& source, std::string* backupPath,
                bool* reportedBefore) {
    const TaskSettings& task = context.task;
    const std::string& path = source.path;
    const std::string base =
        task.backupDateDir ? GetBackupDateDir(task.backup, std::time(nullptr)) : task.backup;
    const std::string target = RebasePath(task.source, path, base);
    if (backupPath)
        *backupPath = target;
    // A file that fails in every pass would otherwise add one more copy of
    // the same bytes in every pass, until the disk is full.
    if (platform::sameContents(source.fd(), target))
        return true;
    // Nor is a copy begun that would fill the volume for everybody; it is
    // reported once for this very file and tried again once there is room.
    const std::string key = "no room for the backup of " + SourceIdentityText(source) + " " + path;
    if (const auto problem = NoRoomFor(platform::folderOf(target), source.file.identity.size)) {
        if (context.notices.First(key))
            context.WriteLog("Backup of " + path + " not made: " + *problem);
        else if (reportedBefore)
            *reportedBefore = true;
        return false;
    }
    context.notices.Forget(key);
    std::string error;
    // A folder that refuses the copy (rights, a read-only volume) refuses it
    // in every pass: said once for the file, until a backup of it is made.
    const std::string failedKey = BackupFailedKey(path);
    if (CopyWithRename(context.log, source.fd(), path, target, BackupFileLine, error)) {
        context.notices.Forget(failedKey);
        return true;
    }
    if (context.notices.First(failedKey))
        context.WriteLog("Backup of " + path + " not made: " + error);
    else if (reportedBefore)
        *reportedBefore = true;
    return false;
}
