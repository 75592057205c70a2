#pragma once
// How large the volume holding a folder is and how much of it is still
// free, so that a program can stop before it fills the disk for everyone.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct VolumeSpace {
    std::uint64_t size = 0;      // bytes of the whole volume
    std::uint64_t available = 0; // bytes an unprivileged user may still write
};

// The volume that holds `path`; nothing when it cannot be examined (errno
// set). `available` leaves out what the file system keeps for root, so a
// program running as root does not count on blocks meant for recovery.
std::optional<VolumeSpace> volumeSpace(const std::string& path);

} // namespace platform
