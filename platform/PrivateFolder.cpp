/*
 * Creates, checks and opens folders meant for the effective user alone, reporting a refusal as
 * text and success as nullopt. The checks sit in openChecked, which opens first and then examines
 * the descriptor; preparePrivateFolder runs mkdir ahead of it, openPrivateFolder an lstat. In
 * makeNewPrivateFolder nullopt means failure instead.
 */
#include "platform/PrivateFolder.h"

#include <cstdlib>

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Opens `path` without following a link and checks it, so that what is
// checked is what the name stands for now; the descriptor goes to `folder`
// when the folder may be used.
std::optional<std::string> openChecked(const std::string& path, FileDescriptor& folder) {
    FileDescriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        // Kept because the lstat below may overwrite errno.
        const int error = errno;
        struct stat st {};
        // With O_DIRECTORY and O_NOFOLLOW together, a link can fail with ENOTDIR just as a plain
        // file does; lstat tells them apart.
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return std::string("is a symbolic link");
        if (error == ENOTDIR)
            return std::string("is not a folder");
        return std::string("cannot be opened: ") + std::strerror(error);
    }
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0)
        return std::string("cannot be examined: ") + std::strerror(errno);
    if (st.st_uid != ::geteuid())
        return "belongs to user " + std::to_string(st.st_uid) + ", not to user " +
               std::to_string(::geteuid());
    // One group or other bit is enough to refuse: 0750 & 077 leaves 050, while 0700 leaves 0 and
    // passes.
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("is open to group or others (mode ") + mode + ")";
    }
    folder = std::move(dir);
    return std::nullopt;
}

} // namespace

std::optional<std::string> preparePrivateFolder(const std::string& path) {
    if (path.empty())
        return "no folder name";
    // EEXIST passes, since openChecked decides whether what already stands there is acceptable.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("cannot be created: ") + std::strerror(errno);
    FileDescriptor ignored;
    return openChecked(path, ignored);
}

std::optional<std::string> checkPrivateFolder(const std::string& path) {
    FileDescriptor ignored;
    return openPrivateFolder(path, ignored);
}

std::optional<std::string> openPrivateFolder(const std::string& path, FileDescriptor& folder) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return std::string("does not exist");
    return openChecked(path, folder);
}

std::optional<std::string> makeNewPrivateFolder(const std::string& parent,
                                                const std::string& prefix) {
    // mkdtemp overwrites the six X in place, so afterwards this string is the folder's real path.
    std::string name = parent + "/" + prefix + "XXXXXX";
    // mkdtemp makes it with mode 0700 and never takes a name that exists.
    if (!::mkdtemp(name.data()))
        return std::nullopt;
    return name;
}

unsigned effectiveUserId() {
    return static_cast<unsigned>(::geteuid());
}

} // namespace platform
