#pragma once
// Finds the PDF files of a task's source folder that are old enough.
#include "runner/PendingFiles.h"
#include "runner/TaskContext.h"

#include <ctime>
#include <string>

// The ready files of the task's source folder, in the order found.
TPendingFiles ScanSource(const TaskContext& context);
// Appends the ready files of `folder` (the task's FileLiveTime applies).
void ScanFolder(const TaskContext& context, const std::string& folder, TPendingFiles& pending);
// Modification time of the file, or 0 when it cannot be read (so the file
// counts as very old).
std::time_t GetFileDateTime(const std::string& path);
// Appends the path when it is not listed yet and ends in ".pdf" (any case).
void AddPendingFile(TPendingFiles& pending, const std::string& path);

// Whole minutes since the file was written; 0 for a time in the future.
long FileAgeMinutes(std::time_t fileTime, std::time_t now);
// True when the folder entry is one the scan takes: a regular file, not
// hidden, whose name ends in ".pdf" in any letter case.
bool IsScannedName(const std::string& name, bool regularFile);
