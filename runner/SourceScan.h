#pragma once
// Finds the PDF files of a task's source folder that are old enough and
// puts them into PendingFiles. Reads FileLiveTime of DM's current task row.
#include <ctime>
#include <string>

void ScanSource(const std::string& source);
void ScanFolder(const std::string& folder);
// Modification time of the file, or 0 when it cannot be read (so the file
// counts as very old).
std::time_t GetFileDateTime(const std::string& path);
// Appends the path when it is not listed yet and ends in ".pdf" (any case).
void AddPendingFile(const std::string& path);

// Whole minutes between the two moments, either way round.
long FileAgeMinutes(std::time_t fileTime, std::time_t now);
// True when the folder entry is one the scan takes: a regular file, not
// hidden, whose name ends in ".pdf" in any letter case.
bool IsScannedName(const std::string& name, bool regularFile);
