#pragma once
// A nameless temporary file in a given folder that holds the coded pages, so
// that the converter's memory does not grow with the page count. It has no
// name from the start, so it vanishes with its descriptor on every way out,
// a crash included. Appends and reads are thread-safe.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/FileDescriptor.h"

class SpillFile {
  public:
    // Throws ConverterError when no file can be made in `folder`.
    explicit SpillFile(const std::string& folder);
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends the bytes and returns their offset. Throws ConverterError.
    uint64_t append(const uint8_t* data, size_t size);
    // Reads `size` bytes at `offset`. Throws ConverterError.
    void read(uint64_t offset, uint8_t* out, size_t size) const;
    uint64_t size() const;

  private:
    platform::FileDescriptor file_;
    mutable std::mutex lock_;
    uint64_t end_ = 0;
};
