#pragma once
// A file handed to a process as an open descriptor rather than by name.
#include "platform/FileDescriptor.h"

#include <string>

namespace platform {

// Opens `path` for reading. A descriptor path of this process
// (descriptorPath) gives a new descriptor on the very file open there,
// without opening it anew by name: a process that gave up its rights still
// reads what it was handed. Not valid on failure, errno set.
FileDescriptor openForReading(const std::string& path);

} // namespace platform
