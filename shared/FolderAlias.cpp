#include "shared/FolderAlias.h"

#include "platform/FileIdentity.h"
#include "shared/ClientRoutines.h"

#include <vector>

std::optional<std::string> FolderAliasMessage(int taskId, const std::string& source,
                                              const std::string& destination,
                                              const std::string& backup, bool backupDateDir,
                                              std::time_t now) {
    const auto sourceId = platform::identityOf(source);
    if (!sourceId)
        return std::nullopt;
    std::vector<std::string> others = {destination, backup};
    if (backupDateDir)
        others.push_back(BackupDateDirName(backup, now));
    for (const auto& other : others) {
        auto id = platform::identityOf(other);
        if (id && id->sameFile(*sourceId))
            return "Task " + std::to_string(taskId) +
                   " skipped, Destination or Backup is the Source folder: Source=" + source +
                   " Destination=" + destination + " Backup=" + backup;
    }
    return std::nullopt;
}
