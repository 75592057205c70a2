/*
 * Looks at a task's folders on disk and returns either a ready log line or nothing when it found
 * no obstacle. One check asks whether the folders exist, the other whether a target is the source
 * directory itself.
 */
#include "runner/TaskFolders.h"

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "shared/ClientRoutines.h"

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
    const auto source = platform::identityOf(task.source);
    // Without an identity for the source there is nothing to compare; a missing source is
    // MissingFolderMessage's to report.
    if (!source)
        return std::nullopt;
    std::vector<std::string> others = {task.destination, task.backup};
    // The dated folder's name depends on `now`, so the answer holds for that time only.
    if (task.backupDateDir)
        others.push_back(BackupDateDirName(task.backup, now));
    for (const auto& other : others) {
        auto id = platform::identityOf(other);
        // A folder without an identity cannot match and is passed over.
        if (id && id->sameFile(*source))
            return "Task " + std::to_string(task.id) +
                   " skipped, Destination or Backup is the Source folder: Source=" + task.source +
                   " Destination=" + task.destination + " Backup=" + task.backup;
    }
    return std::nullopt;
}
