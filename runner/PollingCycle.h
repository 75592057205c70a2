#pragma once
#include "runner/Coordination.h"
#include "runner/JobStore.h"
#include "runner/TaskContext.h"
#include "runner/WriteLog.h"

#include <ctime>

#include <optional>
#include <string>

// The runner's program block: start-up, the endless polling cycle, and the
// closing lines. Returns the exit code (0 whenever the runner ends by itself).
int RunConsole();

// One pass: reopens the settings and tasks, checks the OCR jobs, handles
// every active task whose folders exist. Returns the pause before the next
// pass (WaitForNextRun). A stop request ends it after the file in hand.
int RunPass(const LogSink& log, TNotices& notices, TJobStore& jobs, TCoordination& coordination);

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
