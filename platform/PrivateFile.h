#pragma once
// Files in a folder that other users may have prepared for us: a name there
// may be a link that someone planted to make a program running as root
// write, or read, somewhere else. These opens never follow a link in the
// last part of the name, accept only plain files, and create what they
// create for the running user alone.
//
// Header only, so that the programs that need it add no source to the
// platform library.
#include "platform/FileDescriptor.h"
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

enum class PrivateOpen {
    Read,
    ReadWriteCreate, // kept as it is, created when missing
    AppendCreate,    // every write goes to the end, created when missing
};

// Opens `path` without following a link (ELOOP when it is one); a created
// file gets mode 0600 less the umask. Anything but a plain file (a fifo
// would block, a device would be written to) is refused with EINVAL. Not
// valid on failure, errno set.
inline FileDescriptor openPrivateFile(const std::string& path, PrivateOpen mode) {
    // Non-blocking only for the open itself: a planted fifo must not stall
    // the program before the type check below refuses it.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    switch (mode) {
    case PrivateOpen::Read:
        flags |= O_RDONLY;
        break;
    case PrivateOpen::ReadWriteCreate:
        flags |= O_RDWR | O_CREAT;
        break;
    case PrivateOpen::AppendCreate:
        flags |= O_WRONLY | O_APPEND | O_CREAT;
        break;
    }
    FileDescriptor fd(::open(path.c_str(), flags, 0600));
    if (!fd)
        return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return {};
    if (!S_ISREG(st.st_mode)) {
        fd.reset();
        errno = EINVAL;
        return {};
    }
    const int current = ::fcntl(fd.get(), F_GETFL);
    if (current < 0 || ::fcntl(fd.get(), F_SETFL, current & ~O_NONBLOCK) != 0)
        return {};
    return fd;
}

// The checks of preparePrivateFolder on a folder that must exist already:
// a folder that is missing is not made. Nothing when it may be used;
// otherwise why not, in words for a log line.
inline std::optional<std::string> checkPrivateFolder(const std::string& path) {
    if (path.empty())
        return "no folder name";
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::string("does not exist");
    return preparePrivateFolder(path);
}

} // namespace platform
