/*
 * Decides from a task's three folder paths whether it has to be skipped. TaskSkipped asks for a
 * missing folder first and for an alias second; the first message found is moved into the result
 * together with its reason, so one call reports at most one cause.
 */
#include "site/TaskFolders.h"

#include "platform/FileSystem.h"
#include "shared/ClientRoutines.h"

#include <utility>
#include <vector>

std::optional<std::string> MissingFolderMessage(const std::string& source,
                                                const std::string& destination,
                                                const std::string& backup) {
    if (!platform::isDirectory(source))
        return "Source Directory missing:" + source;
    if (!platform::isDirectory(destination))
        return "Destination Directory missing:" + destination;
    if (!platform::isDirectory(backup))
        return "Backup Directory missing:" + backup;
    return std::nullopt;
}

std::optional<std::string> FolderAliasMessage(const TaskSettings& task, std::time_t now) {
    return FolderAliasMessage(task.id, task.source, task.destination, task.backup,
                              task.backupDateDir, now);
}

std::optional<TaskSkip> TaskSkipped(const TaskSettings& task, std::time_t now) {
    // The alias check is reached only after all three paths were found to be directories, so a
    // task with both problems is reported as MissingFolder.
    if (auto missing = MissingFolderMessage(task.source, task.destination, task.backup))
        return TaskSkip{TaskSkip::Reason::MissingFolder, std::move(*missing)};
    if (auto alias = FolderAliasMessage(task, now))
        return TaskSkip{TaskSkip::Reason::FolderAlias, std::move(*alias)};
    return std::nullopt;
}
