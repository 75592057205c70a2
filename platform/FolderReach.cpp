#include "platform/FolderReach.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FolderReach folderReach(const std::string& path, bool mustList) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        // No folder can stand behind these names; any other answer (no
        // search right above, a share that does not answer) leaves open
        // whether one does.
        if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG)
            return {FolderReach::State::Missing, error};
        return {FolderReach::State::Unreachable, error};
    }
    if (!S_ISDIR(st.st_mode))
        return {FolderReach::State::Missing, ENOTDIR};
    if (::faccessat(AT_FDCWD, path.c_str(), X_OK | (mustList ? R_OK : 0), AT_EACCESS) != 0)
        return {FolderReach::State::Unreachable, errno};
    return {FolderReach::State::Usable, 0};
}

} // namespace platform
