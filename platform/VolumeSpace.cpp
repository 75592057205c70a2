/*
 * Asks statvfs about a path, again after an interrupting signal, and turns its block counts into
 * bytes.
 */
#include "platform/VolumeSpace.h"

#include <cerrno>
#include <sys/statvfs.h>

namespace platform {

std::optional<VolumeSpace> volumeSpace(const std::string& path) {
    struct statvfs st {};
    int result;
    do
        result = ::statvfs(path.c_str(), &st);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return std::nullopt;
    // Block counts are in fragments where f_frsize is given: 1000 blocks of 4096 make 4096000
    // bytes.
    const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    return VolumeSpace{static_cast<std::uint64_t>(st.f_blocks) * unit,
                       static_cast<std::uint64_t>(st.f_bavail) * unit};
}

} // namespace platform
