#include "VolumeRoom.h"

#include <algorithm>

#include "converter/ConverterError.h"
#include "converter/VolumeReserve.h"
#include "platform/VolumeSpace.h"

VolumeRoom::VolumeRoom(std::string folder) : folder_(std::move(folder)) {}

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
    const uint64_t reserve = VolumeReserve(space->size);
    if (space->available < reserve || space->available - reserve < bytes) {
        allowance_ = 0;
        throw ConverterError(NoRoomText(folder_, space->available, reserve),
                             ConverterError::Cause::Room);
    }
    allowance_ = std::min(space->available - reserve - bytes, kLookEvery);
}
