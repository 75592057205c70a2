#pragma once
// A task whose destination, backup or dated backup folder is its source
// folder: renaming aside there would chase its own tail, and deleting an
// original whose backup is itself would lose it, so the runner skips such a
// task. So it does a task whose destination is its (dated) backup folder:
// the backup copy would take the output's name and the output would be
// renamed aside as the original's, each job naming the other's file. Every program that stores a
// task asks the same question, so that it warns of exactly the tasks the runner will skip.
#include <ctime>
#include <optional>
#include <string>

struct TFolderAlias {
    enum class Kind {
        SourceFolder,        // the destination or a backup folder is the source
        DestinationIsBackup, // the destination is the backup or dated backup folder
    };
    Kind kind;
    std::string message; // the runner's line
};

// Whether two of task `taskId`'s folders are one (the same directory,
// however the paths are spelt, the dated backup folder of `now` included
// when `backupDateDir`): a folder that is the source first, then a
// destination that is a backup folder; nothing when the folders differ or
// do not exist. Never throws for a missing folder.
std::optional<TFolderAlias> FindFolderAlias(int taskId, const std::string& source,
                                            const std::string& destination,
                                            const std::string& backup, bool backupDateDir,
                                            std::time_t now);
// Its line alone.
std::optional<std::string> FolderAliasMessage(int taskId, const std::string& source,
                                              const std::string& destination,
                                              const std::string& backup, bool backupDateDir,
                                              std::time_t now);
