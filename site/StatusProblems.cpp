#include "site/StatusProblems.h"

#include "platform/RegularFile.h"
#include "shared/ClientRoutines.h"
#include "site/TaskFolders.h"

#include <cerrno>
#include <cstring>

const char* TaskProblemKindName(TaskProblemKind kind) {
    switch (kind) {
    case TaskProblemKind::MissingFolder:
        return "missing_folder";
    case TaskProblemKind::UnreachableFolder:
        return "unreachable_folder";
    case TaskProblemKind::FolderAlias:
        return "folder_alias";
    case TaskProblemKind::FolderAccess:
        return "folder_access";
    case TaskProblemKind::UnreadableFile:
        return "unreadable_file";
    case TaskProblemKind::WaitingTooLong:
        return "waiting_too_long";
    case TaskProblemKind::CacheNoRoom:
        return "cache_no_room";
    case TaskProblemKind::OcrProgram:
        return "ocr_program";
    case TaskProblemKind::TaskInactive:
        return "task_inactive";
    }
    return "unknown";
}

TaskProblemKind SkipProblemKind(TaskSkip::Reason reason) {
    switch (reason) {
    case TaskSkip::Reason::MissingFolder:
        return TaskProblemKind::MissingFolder;
    case TaskSkip::Reason::UnreachableFolder:
        return TaskProblemKind::UnreachableFolder;
    case TaskSkip::Reason::FolderAlias:
        break;
    }
    return TaskProblemKind::FolderAlias;
}

bool SkipsTask(TaskProblemKind kind) {
    return kind == TaskProblemKind::MissingFolder || kind == TaskProblemKind::UnreachableFolder ||
           kind == TaskProblemKind::FolderAlias;
}

std::vector<TTaskProblem> FolderProblems(const TaskSettings& task, std::time_t now) {
    if (auto skip = TaskSkipped(task, now))
        return {{SkipProblemKind(skip->reason), std::move(skip->message)}};
    std::vector<TTaskProblem> problems;
    // The scan's own listing: when it fails, the runner finds no file there
    // and says nothing.
    errno = 0;
    if (!platform::listDirectory(StripTrailingBackslash(task.source))) {
        const int error = errno;
        problems.push_back({TaskProblemKind::FolderAccess,
                            "Source folder cannot be read: " + task.source +
                                (error ? std::string(" (") + std::strerror(error) + ")" : "")});
    }
    // The source loses each original once handed on; the other two get the
    // backup copy, the output and the older files renamed aside.
    for (const auto& [name, folder] :
         {std::pair{"Source", &task.source}, std::pair{"Destination", &task.destination},
          std::pair{"Backup", &task.backup}})
        if (!platform::mayChangeEntriesIn(*folder))
            problems.push_back({TaskProblemKind::FolderAccess,
                                std::string(name) + " folder not writable: " + *folder});
    return problems;
}

std::optional<TTaskProblem> SourceEntryProblem(const std::string& path, platform::EntryKind kind) {
    using platform::EntryKind;
    // Listed as a link, FIFO, socket or device: the scan reports it once and
    // never opens it, and neither does the status (a device may act on open).
    const auto irregular = [&](EntryKind what) {
        return TTaskProblem{TaskProblemKind::UnreadableFile,
                            "Not a regular file, never read: " + path + " (" +
                                platform::describe(what) + ")"};
    };
    if (kind != EntryKind::Regular)
        return irregular(kind);
    const platform::OpenedFile file = platform::openRegularFile(path);
    if (file.kind == EntryKind::Missing || file.fd)
        return std::nullopt; // gone meanwhile, or readable
    if (file.kind != EntryKind::Regular)
        return irregular(file.kind); // swapped since it was listed
    return TTaskProblem{TaskProblemKind::UnreadableFile,
                        "File can not be opened: " + path + " (" + std::strerror(file.error) + ")"};
}
