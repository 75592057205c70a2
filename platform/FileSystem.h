#pragma once
// File-system calls of the programs, on byte paths (Linux file names are
// bytes; nothing here assumes they are UTF-8).
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// True when the path names a directory; a link to a directory counts.
bool isDirectory(const std::string& path);
// True when the path names an existing non-directory entry (link followed).
bool isFile(const std::string& path);
// Modification time, or nothing when the file cannot be examined.
std::optional<std::time_t> modificationTime(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool makeDirectories(const std::string& path);

// What a folder entry is. A link counts as a link, whatever it points to.
enum class EntryKind { Missing, Regular, Directory, SymbolicLink, Fifo, Socket, Device, Unknown };

struct DirEntry {
    std::string name;
    EntryKind kind; // of the entry itself: a link is not followed
};
// Entries of a folder sorted by name (bytewise), without "." and "..".
// Nothing when the folder cannot be listed.
std::optional<std::vector<DirEntry>> listDirectory(const std::string& path);
// The same for the folder open on the descriptor `folder`, which stays open:
// what is listed is the folder that was checked when it was opened, whatever
// its name stands for now.
std::optional<std::vector<DirEntry>> listOpenDirectory(int folder);

enum class RenameResult { Renamed, TargetExists, Failed };
// Renames without ever replacing an existing target.
RenameResult renameNoReplace(const std::string& from, const std::string& to);

// The name of a copy's temporary file begins with this (a hidden name,
// never taken by a scan).
inline constexpr const char* CopyTemporaryPrefix = ".scandor-copy-";
// The same for the searchable PDF that the default OCR program writes.
inline constexpr const char* OcrTemporaryPrefix = ".glyphon-";

// Copies the file open on `source` (read from its start, holes kept) to
// `target` so that `target` never holds partial contents (see DurableFile)
// and gets the source's modification time and rightsOfCopy() of its mode
// (SharedFolderRights.h: the folder's default ACL and group apply as for a
// file made there). Fails (false) when
// `target` exists meanwhile; the temporary file is removed on every failure.
// `error` receives the reason; `sourceName` only names the source there.
bool copyOpenFileDurably(int source, const std::string& sourceName, const std::string& target,
                         std::string& error);

// True when the file open on `a` and the regular file named `b` (a link is
// not followed) have the same bytes.
bool sameContents(int a, const std::string& b);

// The folder part of a path ("." when it has none, "/" for the root).
std::string folderOf(const std::string& path);
// Flushes a folder's entries (new names) to disk; failures are ignored.
void syncFolder(const std::string& folder);

// Deletes a file; true on success.
bool removeFile(const std::string& path);
// Deletes the entry `name` (no separator in it) of the folder open on
// `folder`, never a folder; true on success.
bool removeFileAt(int folder, const std::string& name);
// True when this process may create, rename and delete names in `folder`:
// write and search rights, asked of the system (ACLs, a read-only mount and
// an immutable folder count), not read off the mode bits.
bool mayChangeEntriesIn(const std::string& folder);
// True when this process may delete the entry `path`: it may change the
// entries of its folder and, where the folder has the sticky bit (a shared
// drop folder), it owns the entry or the folder, or is root.
bool mayRemoveEntry(const std::string& path);
// True when `path` is a file (no folder) that this process may execute.
bool mayExecute(const std::string& path);
// True when anything carries the name, a link to nowhere included.
bool entryExists(const std::string& path);

// Full path of the running executable (not argv[0]).
std::string executablePath();

// True when the name stands for a regular file (no link followed) that a
// process holds open for writing. A reader does not count, nor a file
// without write permission: renaming aside is safe under both.
bool isFileInUse(const std::string& path);

} // namespace platform
