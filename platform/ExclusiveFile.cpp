#include "platform/ExclusiveFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileDescriptor createExclusiveFile(const std::string& path, unsigned rights) {
    // O_EXCL alone already refuses a link; O_NOFOLLOW says so where a
    // reader looks first.
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             static_cast<mode_t>(rights & 07777)));
    if (!fd)
        return fd;
    // The umask could only take rights away; fchmod makes them exact, so a
    // caller asking for 0600 never gets less (unreadable to itself) or more.
    if (::fchmod(fd.get(), static_cast<mode_t>(rights & 07777)) != 0) {
        const int saved = errno;
        ::unlink(path.c_str());
        errno = saved;
        return FileDescriptor();
    }
    return fd;
}

bool removeOwnFile(const std::string& path, const FileIdentity& identity) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (static_cast<std::uint64_t>(st.st_dev) != identity.device ||
        static_cast<std::uint64_t>(st.st_ino) != identity.inode)
        return false;
    return ::unlink(path.c_str()) == 0;
}

} // namespace platform
