#pragma once
// Files that a program makes for itself and for nobody else: created new,
// never opened through a name that someone else put there first (a file, or
// a link that would lead the writes into another file).
#include <string>

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

namespace platform {

// Creates `path` for reading and writing with exactly `rights`, whatever the
// umask. Fails (not valid, errno EEXIST) when anything carries the name
// already, a link included, even one to nowhere; errno set on any failure.
FileDescriptor createExclusiveFile(const std::string& path, unsigned rights = 0600);

// Removes `path` only while it is still the file `identity` names (the link
// itself is looked at, not where it leads), so that a failed writer cleans
// up its own file and never one that took the name meanwhile.
bool removeOwnFile(const std::string& path, const FileIdentity& identity);

} // namespace platform
