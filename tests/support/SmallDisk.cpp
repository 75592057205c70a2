/*
 * Mounts a tmpfs over a folder and takes it off again in the destructor if the mount succeeded.
 */
#include "SmallDisk.h"

#include <sys/mount.h>

SmallDisk::SmallDisk(const std::string& folder, unsigned kibibytes) : folder_(folder) {
    std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0755";
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// MNT_DETACH works even while files there are still open.
SmallDisk::~SmallDisk() {
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallDisk::makeReadOnly() {
    return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
