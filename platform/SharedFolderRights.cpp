#include "platform/SharedFolderRights.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

unsigned rightsOfCopy(unsigned originalMode) {
    return (originalMode & 0666u) | 0600u;
}

bool hasDefaultAcl(const std::string& folder) {
    // The kernel keeps a default ACL as this attribute of the folder; a
    // file system without ACLs has none.
    return ::getxattr(folder.c_str(), "system.posix_acl_default", nullptr, 0) > 0;
}

void takeFolderGroup(int fd, const std::string& folder) {
    struct stat dir {
    }, file{};
    if (::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_ISGID) != 0 ||
        ::fstat(fd, &file) != 0 || file.st_gid == dir.st_gid)
        return;
    const int saved = errno;
    // Refused (EPERM) unless the program belongs to the group.
    (void)::fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
    errno = saved;
}

} // namespace platform
