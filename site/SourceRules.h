#pragma once
// Which files of a source folder the runner takes, and when: the scan and
// the status count by the same rules. Nothing here throws.
#include <ctime>
#include <string>

// True for a name the scan looks at: not hidden, ending in ".pdf" in any
// letter case. Of those only regular files are taken; folders are passed
// over silently, anything else is reported once and never read.
bool IsScannedName(const std::string& name);
// Modification time of the file, or 0 when it cannot be read (so the file
// counts as very old).
std::time_t GetFileDateTime(const std::string& path);
// Whole minutes since the file was written; 0 for a time in the future.
long FileAgeMinutes(std::time_t fileTime, std::time_t now);
