#pragma once
// The checks of a task's folders that decide whether the runner works on
// it; the configuration tool asks the same when a task is stored. Nothing
// here throws: a folder that cannot be examined is missing or out of reach.
#include "shared/FolderAlias.h"
#include "site/SiteSettings.h"

#include <ctime>
#include <optional>
#include <string>

// Why an active task is passed over in a pass, with the runner's line for
// it. The pass and --status both ask this, so the status reports exactly
// the tasks the runner skips.
struct TaskSkip {
    enum class Reason { MissingFolder, UnreachableFolder, FolderAlias };
    Reason reason;
    std::string message;
};

// The first of the task's three folders, checked in the order source,
// destination, backup, that is missing ("Source Directory missing:" and the
// path, no blank between) or that this process cannot get into ("Source
// Directory not accessible: ", the path and the system's reason in
// parentheses): the source must be listed, the other two only entered.
// Nothing when all three can be used.
std::optional<TaskSkip> FirstUnusableFolder(const std::string& source,
                                            const std::string& destination,
                                            const std::string& backup);

// FolderAliasMessage (shared/FolderAlias.h) for a task row as read.
std::optional<std::string> FolderAliasMessage(const TaskSettings& task, std::time_t now);

// A folder that is missing or out of reach first, then a folder that is its
// source folder.
std::optional<TaskSkip> TaskSkipped(const TaskSettings& task, std::time_t now);
