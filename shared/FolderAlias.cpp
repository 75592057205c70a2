/*
 * Finds folders of a task that coincide by comparing what the file system says they are, not their
 * path texts. FindFolderAlias tests the source against the destination and backups, then the
 * destination against the backups, and the first match decides; FolderAliasMessage keeps only its
 * text. Nothing is remembered between calls, so an answer holds for the folders as they are at
 * that moment.
 */
#include "shared/FolderAlias.h"

#include "platform/FileIdentity.h"
#include "shared/ClientRoutines.h"

#include <algorithm>
#include <vector>

std::optional<TFolderAlias> FindFolderAlias(int taskId, const std::string& source,
                                            const std::string& destination,
                                            const std::string& backup, bool backupDateDir,
                                            std::time_t now) {
    // The plain backup folder stays a candidate beside the dated one: "/b" in March 2024 gives
    // "/b" and "/b/2024/March" in an English locale. BackupDateDirName is used because asking must
    // not create the folder.
    std::vector<std::string> backups = {backup};
    if (backupDateDir)
        backups.push_back(BackupDateDirName(backup, now));
    // A folder without an identity matches nothing, so two missing folders do not count as one
    // even when their paths are equal.
    const auto same = [](const std::optional<platform::FileIdentity>& a, const std::string& b) {
        const auto id = platform::identityOf(b);
        return a && id && id->sameFile(*a);
    };
    const auto sourceId = platform::identityOf(source);
    // Tested first, so when all three folders are one the kind is SourceFolder.
    if (same(sourceId, destination) ||
        std::any_of(backups.begin(), backups.end(),
                    [&](const std::string& folder) { return same(sourceId, folder); }))
        return TFolderAlias{TFolderAlias::Kind::SourceFolder,
                            "Task " + std::to_string(taskId) +
                                " skipped, Destination or Backup is the Source folder: Source=" +
                                source + " Destination=" + destination + " Backup=" + backup};
    const auto destinationId = platform::identityOf(destination);
    if (std::any_of(backups.begin(), backups.end(),
                    [&](const std::string& folder) { return same(destinationId, folder); }))
        return TFolderAlias{TFolderAlias::Kind::DestinationIsBackup,
                            "Task " + std::to_string(taskId) +
                                " skipped, Destination is the Backup folder: Destination=" +
                                destination + " Backup=" + backup};
    return std::nullopt;
}

std::optional<std::string> FolderAliasMessage(int taskId, const std::string& source,
                                              const std::string& destination,
                                              const std::string& backup, bool backupDateDir,
                                              std::time_t now) {
    auto alias = FindFolderAlias(taskId, source, destination, backup, backupDateDir, now);
    if (!alias)
        return std::nullopt;
    // The message is a member of a local object, so without the move it would be copied.
    return std::move(alias->message);
}
