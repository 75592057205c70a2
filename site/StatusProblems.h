#pragma once
// What keeps the runner from serving a task, as --status reports it: the
// task is skipped (the pass's own check), a folder cannot be used by the
// user the status runs as, a file of the source folder cannot be read, or
// an OCR job of the task waits for somebody to act. Run the status as the
// runner's user to see what the runner sees.
// Nothing here throws: what cannot be examined is a problem.
#include "platform/FileSystem.h"
#include "site/SiteSettings.h"
#include "site/TaskFolders.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

enum class TaskProblemKind {
    MissingFolder, // skipped: a folder is not there
    // skipped: a folder that may be there, but the user cannot get into it
    // (no search right on it or a folder above, a source without the read
    // right, a share that does not answer)
    UnreachableFolder,
    FolderAlias,    // skipped: destination or backup is the source folder
    FolderAccess,   // a folder that cannot be listed or written in
    UnreadableFile, // a file of the source that the runner never reads
    WaitingTooLong, // a file has waited in the source longer than WaitingAlarmMinutes
    // A runner takes no file of any task: its cache has no room, or its OCR
    // program cannot be started (as the runner found it in its last pass).
    CacheNoRoom,
    OcrProgram,
    // An OCR job of a task that is not active now: its document waits in
    // the cache until the task is active again or removed.
    TaskInactive,
};

struct TTaskProblem {
    TaskProblemKind kind;
    std::string text; // names the folder or file, as bytes
};

// A stable name for machines: "missing_folder", "unreachable_folder",
// "folder_alias", "folder_access", "unreadable_file", "waiting_too_long",
// "cache_no_room", "ocr_program", "task_inactive".
const char* TaskProblemKindName(TaskProblemKind kind);
inline constexpr TaskProblemKind AllTaskProblemKinds[] = {
    TaskProblemKind::MissingFolder,  TaskProblemKind::UnreachableFolder,
    TaskProblemKind::FolderAlias,    TaskProblemKind::FolderAccess,
    TaskProblemKind::UnreadableFile, TaskProblemKind::WaitingTooLong,
    TaskProblemKind::CacheNoRoom,    TaskProblemKind::OcrProgram,
    TaskProblemKind::TaskInactive};

// The kind of problem a reason to skip a task is, and whether a problem's
// kind is one.
TaskProblemKind SkipProblemKind(TaskSkip::Reason reason);
bool SkipsTask(TaskProblemKind kind);

// The problems of the task's folders: the reason the runner skips the task
// (then only that), else each folder this user cannot use: a source it
// cannot list or delete in, a destination or backup it cannot write in.
std::vector<TTaskProblem> FolderProblems(const TaskSettings& task, std::time_t now);

// The problem of one source entry that the scan looks at (see
// IsScannedName), of the kind the folder listing gave; nothing when the
// runner can read it. A regular file is opened for reading as the runner
// opens it, and closed again.
std::optional<TTaskProblem> SourceEntryProblem(const std::string& path, platform::EntryKind kind);
