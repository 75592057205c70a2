#pragma once
// LZW coding as TIFF readers expect it (codes of 9 to 12 bits, most
// significant bit first, Clear 256, EndOfInformation 257, the code width
// growing one code early). libtiff's own coder hashes every byte and codes a
// 300 dpi colour page in about a quarter second; this one looks codes up in
// a direct table, several times faster, and gives a stream libtiff decodes
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class LzwEncoder {
  public:
    LzwEncoder();

    // Codes `size` bytes as one complete strip (Clear first, EndOfInformation
    // last). The stream stays valid until the next call.
    std::span<const uint8_t> encode(const uint8_t* data, size_t size);

  private:
    // next_[byte * 4096 + code]: the code for the string `code` followed by
    // `byte`, 0 when there is none yet. Grouped by byte, so that the long
    // runs of one value that pages consist of walk a few kilobytes of the
    // table, not megabytes. Only the entries made since the last reset are
    // cleared again, which keeps a reset cheap.
    std::vector<uint16_t> next_;
    std::vector<uint32_t> made_;
    // runs_[b][k - 1]: the code for byte b repeated k times. Lets a long run
    // of one value (white paper) skip along its codes without a lookup each.
    std::vector<std::vector<uint16_t>> runs_;
    std::unique_ptr<uint8_t[]> out_; // not cleared before use: it is written over
    size_t capacity_ = 0;
};
