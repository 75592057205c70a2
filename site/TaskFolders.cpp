/*
 * Decides whether a task must be skipped because of its folders. TaskSkipped first has each folder
 * examined for reach, then asks whether folders coincide, and hands back the first reason found
 * with its message, or nothing when the task can be served.
 */
#include "site/TaskFolders.h"

#include "platform/FolderReach.h"

#include <cstring>
#include <tuple>
#include <utility>

std::optional<TaskSkip> FirstUnusableFolder(const std::string& source,
                                            const std::string& destination,
                                            const std::string& backup) {
    // The scan lists the source; into the other two the runner only writes
    // names it already knows.
    for (const auto& [name, folder, mustList] :
         {std::tuple{"Source", &source, true}, std::tuple{"Destination", &destination, false},
          std::tuple{"Backup", &backup, false}}) {
        const platform::FolderReach reach = platform::folderReach(*folder, mustList);
        switch (reach.state) {
        case platform::FolderReach::State::Usable:
            // Goes on with the next folder of the loop, not merely out of the switch; the other
            // two states end the search, so with source and backup both missing only the source is
            // named.
            continue;
        case platform::FolderReach::State::Missing:
            return TaskSkip{TaskSkip::Reason::MissingFolder,
                            std::string(name) + " Directory missing:" + *folder};
        case platform::FolderReach::State::Unreachable:
            return TaskSkip{TaskSkip::Reason::UnreachableFolder,
                            std::string(name) + " Directory not accessible: " + *folder + " (" +
                                std::strerror(reach.error) + ")"};
        }
    }
    return std::nullopt;
}

std::optional<std::string> FolderAliasMessage(const TaskSettings& task, std::time_t now) {
    return FolderAliasMessage(task.id, task.source, task.destination, task.backup,
                              task.backupDateDir, now);
}

std::optional<TaskSkip> TaskSkipped(const TaskSettings& task, std::time_t now) {
    if (auto unusable = FirstUnusableFolder(task.source, task.destination, task.backup))
        return unusable;
    // Reached only when all three folders proved usable, so a missing folder is reported as such
    // and never as an alias.
    if (auto alias = FolderAliasMessage(task, now))
        return TaskSkip{TaskSkip::Reason::FolderAlias, std::move(*alias)};
    return std::nullopt;
}
