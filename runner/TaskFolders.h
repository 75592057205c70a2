#pragma once
// The checks of a task's folders that decide whether the runner works on
// it; the configuration tool asks the same when a task is stored.
#include "runner/TaskContext.h"

#include <ctime>
#include <optional>
#include <string>

// The line for the first of the task's three folders that is missing,
// checked in the order source, destination, backup; nothing when all exist.
std::optional<std::string> MissingFolderMessage(const std::string& source,
                                                const std::string& destination,
                                                const std::string& backup);

// The line for a task whose destination, backup or dated backup folder is
// its source folder (the same directory, however the paths are spelt):
// renaming aside there would chase its own tail, and deleting an original
// whose backup is itself would lose it. Nothing when the folders differ.
std::optional<std::string> FolderAliasMessage(const TaskSettings& task, std::time_t now);
