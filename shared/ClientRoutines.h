#pragma once
// Folder, naming and process helpers of both programs. Free functions
// without state; paths are byte strings with '/' as separator.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// The folder of the running program file, without trailing separator.
std::string GetProgramDir();
// The text without one trailing separator; the empty text stays empty.
std::string StripTrailingBackslash(const std::string& path);

// A new random UUID (122 bits from the system's random source), 36
// upper-case characters with hyphens.
std::string GetGUIDName();
// $TMPDIR, else /tmp, without trailing separator.
std::string GetTempDir();
// GetTempDir + "/ScandorCache". Nothing is created here: a user of the
// folder makes it private first (platform::preparePrivateFolder) and uses it
// only when that succeeds.
std::string GetCacheDir();
// `path` moved from `oldBase` to `newBase`: as many characters as the old
// base has are cut from the front of the path, whatever they are.
std::string RebasePath(const std::string& oldBase, const std::string& path,
                       const std::string& newBase);
// Starts `program` with `arguments` (never through a shell), detached and
// never waited for. True when the program was started. `fileCreationMask`:
// the program's umask, when given.
bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                  std::optional<unsigned> fileCreationMask = std::nullopt);
// base/<year>/<locale's long month name>, created when missing; the base
// (without trailing separator) when it cannot be created.
// base/<year>/<locale's long month name>, without creating anything.
std::string BackupDateDirName(const std::string& base, std::time_t moment);
std::string GetBackupDateDir(const std::string& base, std::time_t moment);
