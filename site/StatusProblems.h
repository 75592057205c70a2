#pragma once
// What keeps the runner from serving an active task, as --status reports
// it: the task is skipped (the pass's own check), a folder cannot be used by
// the user the status runs as, or a file of the source folder cannot be
// read. Run the status as the runner's user to see what the runner sees.
// Nothing here throws: what cannot be examined is a problem.
#include "platform/FileSystem.h"
#include "site/SiteSettings.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

enum class TaskProblemKind {
    MissingFolder,  // skipped: a folder is not there
    FolderAlias,    // skipped: destination or backup is the source folder
    FolderAccess,   // a folder that cannot be listed or written in
    UnreadableFile, // a file of the source that the runner never reads
    WaitingTooLong, // a file has waited in the source longer than WaitingAlarmMinutes
    // A runner takes no file of any task: its cache has no room, or its OCR
    // program cannot be started (as the runner found it in its last pass).
    CacheNoRoom,
    OcrProgram,
};

struct TTaskProblem {
    TaskProblemKind kind;
    std::string text; // names the folder or file, as bytes
};

// A stable name for machines: "missing_folder", "folder_alias",
// "folder_access", "unreadable_file", "waiting_too_long", "cache_no_room",
// "ocr_program".
const char* TaskProblemKindName(TaskProblemKind kind);
inline constexpr TaskProblemKind AllTaskProblemKinds[] = {
    TaskProblemKind::MissingFolder,  TaskProblemKind::FolderAlias,    TaskProblemKind::FolderAccess,
    TaskProblemKind::UnreadableFile, TaskProblemKind::WaitingTooLong, TaskProblemKind::CacheNoRoom,
    TaskProblemKind::OcrProgram};

// The problems of the task's folders: the reason the runner skips the task
// (then only that), else each folder this user cannot use: a source it
// cannot list or delete in, a destination or backup it cannot write in.
std::vector<TTaskProblem> FolderProblems(const TaskSettings& task, std::time_t now);

// The problem of one source entry that the scan looks at (see
// IsScannedName), of the kind the folder listing gave; nothing when the
// runner can read it. A regular file is opened for reading as the runner
// opens it, and closed again.
std::optional<TTaskProblem> SourceEntryProblem(const std::string& path, platform::EntryKind kind);
