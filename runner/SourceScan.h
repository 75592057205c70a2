#pragma once
// Finds the PDF files of a task's source folder that are old enough.
#include "platform/FileSystem.h"
#include "runner/PendingFiles.h"
#include "runner/TaskContext.h"

#include <ctime>
#include <string>

// The ready files of the task's source folder, in the order found.
TPendingFiles ScanSource(const TaskContext& context);
// Appends the ready files of `folder` (the task's FileLiveTime applies).
void ScanFolder(const TaskContext& context, const std::string& folder, TPendingFiles& pending);
// Writes, once in the runner's life, that `path` is a link, FIFO, socket
// or device and will not be read.
void NoteIrregularFile(const TaskContext& context, const std::string& path,
                       platform::EntryKind kind);
// Modification time of the file, or 0 when it cannot be read (so the file
// counts as very old).
std::time_t GetFileDateTime(const std::string& path);
// Appends the path when it is not listed yet and ends in ".pdf" (any case).
void AddPendingFile(TPendingFiles& pending, const std::string& path);

// Whole minutes since the file was written; 0 for a time in the future.
long FileAgeMinutes(std::time_t fileTime, std::time_t now);
// True for a name the scan looks at: not hidden, ending in ".pdf" in any
// letter case. Of those only regular files are taken; folders are passed
// over silently, anything else is reported once and never read.
bool IsScannedName(const std::string& name);
