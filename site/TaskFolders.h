#pragma once
// The checks of a task's folders that decide whether the runner works on
// it; the configuration tool asks the same when a task is stored. Nothing
// here throws: a folder that cannot be examined counts as missing.
#include "shared/FolderAlias.h"
#include "site/SiteSettings.h"

#include <ctime>
#include <optional>
#include <string>

// The line for the first of the task's three folders that is missing,
// checked in the order source, destination, backup; nothing when all exist.
std::optional<std::string> MissingFolderMessage(const std::string& source,
                                                const std::string& destination,
                                                const std::string& backup);

// FolderAliasMessage (shared/FolderAlias.h) for a task row as read.
std::optional<std::string> FolderAliasMessage(const TaskSettings& task, std::time_t now);

// Why an active task is passed over in a pass, with the runner's line for
// it: a missing folder first, then a folder that is its source folder. The
// pass and --status both ask this, so the status reports exactly the tasks
// the runner skips.
struct TaskSkip {
    enum class Reason { MissingFolder, FolderAlias };
    Reason reason;
    std::string message;
};
std::optional<TaskSkip> TaskSkipped(const TaskSettings& task, std::time_t now);
