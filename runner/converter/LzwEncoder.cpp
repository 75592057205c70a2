#include "LzwEncoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEndOfInformation = 257;
constexpr unsigned kFirstFree = 258;
constexpr unsigned kMinBits = 9;
constexpr unsigned kMaxCode = 4095; // largest code of 12 bits

// Packs codes most significant bit first, 32 bits at a time, into a buffer
// made large enough beforehand.
class BitWriter {
  public:
    explicit BitWriter(uint8_t* out) : out_(out) {}
    void put(unsigned code, unsigned bits) {
        buffer_ = (buffer_ << bits) | code;
        count_ += bits;
        if (count_ >= 32) {
            count_ -= 32;
            const uint32_t word = static_cast<uint32_t>(buffer_ >> count_);
            out_[0] = static_cast<uint8_t>(word >> 24);
            out_[1] = static_cast<uint8_t>(word >> 16);
            out_[2] = static_cast<uint8_t>(word >> 8);
            out_[3] = static_cast<uint8_t>(word);
            out_ += 4;
        }
    }
    // Writes the bits still held; returns the end of the stream.
    uint8_t* flush() {
        while (count_ >= 8) {
            count_ -= 8;
            *out_++ = static_cast<uint8_t>(buffer_ >> count_);
        }
        if (count_ > 0)
            *out_++ = static_cast<uint8_t>(buffer_ << (8 - count_));
        count_ = 0;
        return out_;
    }

  private:
    uint8_t* out_;
    uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

} // namespace

LzwEncoder::LzwEncoder() : next_(size_t(kMaxCode + 1) * 256, 0), runs_(256) {
    made_.reserve(kMaxCode);
    for (unsigned b = 0; b < 256; ++b)
        runs_[b].assign(1, static_cast<uint16_t>(b));
}

namespace {

// How many bytes from `p` (at most `limit`) equal `value`.
size_t RunLength(const uint8_t* p, size_t limit, uint8_t value) {
    const uint64_t pattern = 0x0101010101010101ull * value;
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t word;
        std::memcpy(&word, p + n, 8);
        if (word != pattern)
            break;
        n += 8;
    }
    while (n < limit && p[n] == value)
        ++n;
    return n;
}

} // namespace

std::span<const uint8_t> LzwEncoder::encode(const uint8_t* data, size_t size) {
    // At most one code of 12 bits per input byte, a Clear now and then, and
    // the codes around the ends.
    const size_t needed = size + size / 2 + 64;
    if (needed > capacity_) {
        out_ = std::make_unique_for_overwrite<uint8_t[]>(needed);
        capacity_ = needed;
    }
    BitWriter writer(out_.get());
    unsigned bits = kMinBits;
    unsigned maxCode = (1u << bits) - 1;
    unsigned free = kFirstFree;
    writer.put(kClear, bits);
    if (size == 0) {
        writer.put(kEndOfInformation, bits);
        return {out_.get(), writer.flush()};
    }
    auto reset = [&] {
        for (uint32_t made : made_)
            next_[made] = 0;
        made_.clear();
        for (unsigned b = 0; b < 256; ++b)
            runs_[b].resize(1);
    };
    // The same decisions, in the same order, as libtiff's coder, so that the
    // reader's code width follows ours exactly.
    uint16_t* const next = next_.data();
    unsigned current = data[0];
    size_t run = 1; // current is the byte data[i-1] repeated `run` times; 0: it is not
    for (size_t i = 1; i < size; ++i) {
        const unsigned byte = data[i];
        if (run && byte == data[i - 1]) {
            // Within a run, follow the codes of ever longer runs at once.
            std::vector<uint16_t>& codes = runs_[byte];
            const size_t ahead =
                RunLength(data + i, std::min(size - i, codes.size() - run), uint8_t(byte));
            if (ahead) {
                run += ahead;
                i += ahead - 1;
                current = codes[run - 1];
                continue;
            }
        }
        const uint32_t slot = byte * (kMaxCode + 1) + current;
        if (const unsigned known = next[slot]) {
            current = known;
            run = run && byte == data[i - 1] ? run + 1 : 0;
            continue;
        }
        writer.put(current, bits);
        if (run && byte == data[i - 1])
            runs_[byte].push_back(static_cast<uint16_t>(free));
        current = byte;
        run = 1;
        next[slot] = static_cast<uint16_t>(free++);
        made_.push_back(slot);
        if (free == kMaxCode - 1) {
            reset();
            writer.put(kClear, bits);
            free = kFirstFree;
            bits = kMinBits;
            maxCode = (1u << bits) - 1;
        } else if (free > maxCode) {
            ++bits;
            maxCode = (1u << bits) - 1;
        }
    }
    writer.put(current, bits);
    ++free;
    if (free == kMaxCode - 1) {
        writer.put(kClear, bits);
        bits = kMinBits;
    } else if (free > maxCode) {
        ++bits;
    }
    writer.put(kEndOfInformation, bits);
    const uint8_t* end = writer.flush();
    reset();
    return {out_.get(), end};
}
