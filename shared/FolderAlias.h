#pragma once
// A task whose destination, backup or dated backup folder is its source
// folder: renaming aside there would chase its own tail, and deleting an
// original whose backup is itself would lose it, so the runner skips such a
// task. Every program that stores a task asks the same question, so that it
// warns of exactly the tasks the runner will skip.
#include <ctime>
#include <optional>
#include <string>

// The line for task `taskId` when one of its folders is its source folder
// (the same directory, however the paths are spelt, the dated backup folder
// of `now` included when `backupDateDir`); nothing when the folders differ
// or the source does not exist. Never throws for a missing folder.
std::optional<std::string> FolderAliasMessage(int taskId, const std::string& source,
                                              const std::string& destination,
                                              const std::string& backup, bool backupDateDir,
                                              std::time_t now);
