#pragma once
// Nothing in a destination or backup folder is ever overwritten: an older
// file of the name is renamed aside ("name #001.pdf") before a new one takes
// the name. The backup, the copy of a PDF that has text and the delivery of
// a failed job's original all go this one way. Nothing here throws: a
// failure is the answer false.
#include "runner/WriteLog.h"

#include <string>

// The start of the line that names an older file renamed aside.
inline constexpr const char* DestinationFileLine = "Die Datei ";
inline constexpr const char* BackupFileLine = "Die Backup Datei ";

// True when no file `path` exists or it was renamed aside.
bool RenameExistingFile(const std::string& path);
// Frees the name `path`: an existing file is renamed aside after the line
// `<lineStart><path> existiert bereits und wird umbenannt`. True when the
// name is free.
bool MakeRoom(const LogSink& log, const std::string& path, const char* lineStart);
// Copies the open file `source` (named `sourceName` in `error`) durably to
// `target` after MakeRoom; false, with the reason in `error` when the copy
// failed, when nothing was copied.
bool CopyWithRename(const LogSink& log, int source, const std::string& sourceName,
                    const std::string& target, const char* lineStart, std::string& error);
