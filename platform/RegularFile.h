#pragma once
// Files taken from folders that other users write to. A name there can be
// swapped at any moment for a link to a secret, a FIFO that blocks the
// reader for ever, or a newer file: so a file is opened once, without
// following a link and without blocking, checked to be a regular file, and
// from then on read only through that descriptor.
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"

#include <optional>
#include <string>

namespace platform {

// What the name itself is (a link is not followed).
EntryKind entryKindOf(const std::string& path);
// The same for the mode bits of a stat result.
EntryKind entryKindOfMode(unsigned mode);
// "symbolic link", "FIFO", ... for a log line.
const char* describe(EntryKind kind);

struct OpenedFile {
    FileDescriptor fd; // valid only for a regular file
    EntryKind kind = EntryKind::Missing;
    FileIdentity identity; // as it was when opened
    int error = 0;         // errno when it could not be opened
};

// Opens `path` for reading if, and only if, the name stands for a regular
// file; anything else is reported by its kind and never read.
OpenedFile openRegularFile(const std::string& path);

// Opens a file in a folder that others may have prepared (the private
// cache): never through a link, only a regular file (EINVAL otherwise, ELOOP
// for a link), created with mode 0600 less the umask. Not valid on failure,
// errno set.
FileDescriptor openPrivateFile(const std::string& path, OpenMode mode);

// A name under which other programs can open the very file that is open on
// `fd`, whatever its own name has become since.
std::string descriptorPath(int fd);

// Whether any process (this one included) holds the file open for writing
// (`fd` must be open read-only, as the lease that tells needs it):
// true or false when that can be told, nothing when the system would not
// say (a file of another user without the lease capability).
std::optional<bool> isOpenForWriting(int fd);

// True when the name still stands for the same, unchanged file (a link is
// not followed).
bool stillSameFile(const std::string& path, const FileIdentity& identity);

} // namespace platform
