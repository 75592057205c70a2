#pragma once
// A nameless temporary file in a given folder that holds the coded pages, so
// that the converter's memory does not grow with the page count. It has no
// name from the start, so it vanishes with its descriptor on every way out,
// a crash included. It keeps the volume's reserve free (see VolumeRoom.h).
// Appends and reads are thread-safe.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "VolumeRoom.h"
#include "platform/FileDescriptor.h"

class SpillFile {
  public:
    // Throws ConverterError when no file can be made in `folder`.
    explicit SpillFile(const std::string& folder);
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends the bytes and returns their offset. Throws ConverterError, also
    // when the bytes would eat into the volume's reserve.
    uint64_t append(const uint8_t* data, size_t size);
    // Reads `size` bytes at `offset`. Throws ConverterError.
    void read(uint64_t offset, uint8_t* out, size_t size) const;
    uint64_t size() const;

  private:
    platform::FileDescriptor file_;
    VolumeRoom room_;
    mutable std::mutex lock_;
    uint64_t end_ = 0;
};
