#include "VolumeRoom.h"

#include <algorithm>
#include <cstdio>

#include "converter/ConverterError.h"
#include "platform/VolumeSpace.h"

namespace {

std::string Mebibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1 << 20));
    return text;
}

} // namespace

VolumeRoom::VolumeRoom(std::string folder) : folder_(std::move(folder)) {}

uint64_t VolumeRoom::ReserveFor(uint64_t volumeSize) {
    return std::min(volumeSize / 20, uint64_t(1) << 30);
}

void VolumeRoom::claim(uint64_t bytes) {
    std::lock_guard guard(lock_);
    if (bytes <= allowance_) {
        allowance_ -= bytes;
        return;
    }
    look(bytes);
}

void VolumeRoom::require(uint64_t bytes) {
    std::lock_guard guard(lock_);
    look(bytes);
}

void VolumeRoom::look(uint64_t bytes) {
    const auto space = platform::volumeSpace(folder_);
    if (!space) {
        // A volume that cannot be examined is left to the writes, which
        // report their own error if there is no room.
        allowance_ = kLookEvery;
        return;
    }
    const uint64_t reserve = ReserveFor(space->size);
    if (space->available < reserve || space->available - reserve < bytes) {
        allowance_ = 0;
        throw ConverterError("Not enough room in " + folder_ + ": " + Mebibytes(space->available) +
                                 " MiB free, " + Mebibytes(reserve) + " MiB must stay free",
                             ConverterError::Cause::Room);
    }
    allowance_ = std::min(space->available - reserve - bytes, kLookEvery);
}
