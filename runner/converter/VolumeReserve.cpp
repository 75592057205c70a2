/*
 * Works out how much of a volume has to stay free and words the refusal when a write would cut
 * into that share; nothing is remembered between calls.
 */
#include "converter/VolumeReserve.h"

#include "platform/VolumeSpace.h"

#include <algorithm>
#include <cstdio>

std::uint64_t VolumeReserve(std::uint64_t volumeSize) {
    // The two terms meet at 20 GiB: a 10 GiB volume keeps 512 MiB, a 100 GiB one keeps 1 GiB.
    return std::min(volumeSize / 20, std::uint64_t(1) << 30);
}

namespace {
std::string mebibytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1 << 20));
    return text;
}
} // namespace

std::string NoRoomText(const std::string& folder, std::uint64_t available, std::uint64_t reserve) {
    return "Not enough room in " + folder + ": " + mebibytes(available) + " MiB free, " +
           mebibytes(reserve) + " MiB must stay free";
}

std::optional<std::string> NoRoomFor(const std::string& folder, std::uint64_t bytes) {
    const auto space = platform::volumeSpace(folder);
    if (!space)
        return std::nullopt;
    const std::uint64_t reserve = VolumeReserve(space->size);
    // The first test guards the unsigned subtraction, which would otherwise wrap to a huge number
    // and let everything fit.
    if (space->available >= reserve && space->available - reserve >= bytes)
        return std::nullopt;
    return NoRoomText(folder, space->available, reserve);
}
