#include "FaxEncoder.h"

#include <bit>
#include <cstring>

#include "FaxCodes.h"

namespace {

using namespace fax;

// Appends codes to `out`; the bits of a byte not yet full wait in
// `pending` (low `pendingBits` bits), which outlive the writer.
class BitWriter {
  public:
    BitWriter(std::vector<uint8_t>& out, uint64_t& pending, int& pendingBits)
        : out_(out), bits_(pending), used_(pendingBits) {}

    void put(Code code) { put(code.bits, code.length); }
    void put(uint32_t bits, int length) {
        bits_ = (bits_ << length) | bits;
        used_ += length;
        if (used_ >= 32) {
            used_ -= 32;
            const uint32_t word = static_cast<uint32_t>(bits_ >> used_);
            const size_t end = out_.size();
            out_.resize(end + 4);
            out_[end] = uint8_t(word >> 24);
            out_[end + 1] = uint8_t(word >> 16);
            out_[end + 2] = uint8_t(word >> 8);
            out_[end + 3] = uint8_t(word);
        }
    }
    // Pads the last byte with zero bits.
    void flush() {
        while (used_ >= 8) {
            used_ -= 8;
            out_.push_back(static_cast<uint8_t>(bits_ >> used_));
        }
        if (used_ > 0)
            out_.push_back(static_cast<uint8_t>(bits_ << (8 - used_)));
        used_ = 0;
    }

  private:
    std::vector<uint8_t>& out_;
    uint64_t& bits_;
    int& used_;
};

void PutRun(BitWriter& writer, int run, bool black) {
    while (run > 2560) {
        writer.put(kSharedMakeUp[12]);
        run -= 2560;
    }
    if (run >= 64) {
        const int steps = run / 64;
        writer.put(steps >= 28 ? kSharedMakeUp[steps - 28]
                               : (black ? kBlackMakeUp : kWhiteMakeUp)[steps - 1]);
        run %= 64;
    }
    writer.put((black ? kBlackTerminating : kWhiteTerminating)[run]);
}

uint64_t LoadBigEndian(const uint8_t* p, size_t available) {
    uint64_t word = 0;
    if (available >= 8) {
        std::memcpy(&word, p, 8);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        return word;
    }
    for (size_t i = 0; i < available; ++i)
        word |= uint64_t(p[i]) << (56 - 8 * i);
    return word;
}

// The positions where a row changes colour, the row starting white.
void FindChanges(const uint8_t* row, int width, std::vector<int>& changes) {
    changes.clear();
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    uint64_t previousBit = 0;
    for (size_t byte = 0; byte < rowBytes; byte += 8) {
        const uint64_t word = LoadBigEndian(row + byte, rowBytes - byte);
        uint64_t changed = word ^ ((word >> 1) | (previousBit << 63));
        previousBit = word & 1;
        const int base = static_cast<int>(byte * 8);
        while (changed) {
            const int bit = std::countl_zero(changed);
            const int position = base + bit;
            if (position >= width)
                break;
            changes.push_back(position);
            changed &= ~(uint64_t(1) << (63 - bit));
        }
    }
}

void CodeOneDimensional(BitWriter& writer, const std::vector<int>& changes, int width) {
    int start = 0;
    bool black = false;
    for (int change : changes) {
        if (change >= width)
            break;
        PutRun(writer, change - start, black);
        start = change;
        black = !black;
    }
    PutRun(writer, width - start, black);
}

// T.4's two-dimensional coding of `line` against `reference`.
void CodeTwoDimensional(BitWriter& writer, const std::vector<int>& line,
                        const std::vector<int>& reference, int width) {
    int a0 = -1;
    size_t next = 0; // index of a1 in `line`; its parity is the colour at a0
    size_t above = 0;
    while (a0 < width) {
        const size_t colour = next & 1;
        while (reference[above] <= a0)
            ++above;
        // b1 is the first change above, right of a0, to the colour opposite
        // a0's: changes to black stand at even indexes.
        const size_t b = above + ((above & 1) != colour ? 1 : 0);
        const int b1 = reference[b];
        const int b2 = reference[b + 1];
        const int a1 = line[next];
        if (b2 < a1) {
            writer.put(kPass);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            writer.put(kVertical[a1 - b1 + 3]);
            a0 = a1;
            ++next;
        } else {
            const int a2 = line[next + 1];
            writer.put(kHorizontal);
            PutRun(writer, a1 - (a0 < 0 ? 0 : a0), colour != 0);
            PutRun(writer, a2 - a1, colour == 0);
            a0 = a2;
            next += 2;
        }
    }
}

} // namespace

FaxRowEncoder::FaxRowEncoder(int width, const FaxCoding& coding, std::vector<uint8_t>& out)
    : out_(out), width_(width), coding_(coding), reference_(3, width) {
    // An all-white row stands above the first.
    reference_.reserve(static_cast<size_t>(width) + 4);
}

void FaxRowEncoder::addRow(std::vector<int>& changes) {
    // `width` three times after the changes, so that every look-ahead of
    // the coder finds an end.
    changes.insert(changes.end(), 3, width_);
    // Black runs go from an even change to the next; the first end marker
    // closes a run still open at the row's end.
    for (size_t i = 0; i + 3 < changes.size(); i += 2)
        black_ += static_cast<uint64_t>(changes[i + 1] - changes[i]);
    BitWriter writer(out_, pending_, pendingBits_);
    const bool twoDimensional = coding_.k < 0 || (coding_.k > 0 && row_ % coding_.k != 0);
    if (coding_.k >= 0 && coding_.endOfLine) {
        writer.put(kEndOfLine);
        if (coding_.k > 0)
            writer.put(twoDimensional ? 0 : 1, 1);
    }
    if (twoDimensional)
        CodeTwoDimensional(writer, changes, reference_, width_);
    else
        CodeOneDimensional(writer, changes, width_);
    changes.swap(reference_);
    changes.clear();
    ++row_;
}

uint64_t FaxRowEncoder::finish() {
    BitWriter writer(out_, pending_, pendingBits_);
    if (coding_.endOfBlock) {
        const int codes = coding_.k < 0 ? 2 : 6;
        for (int i = 0; i < codes; ++i) {
            writer.put(kEndOfLine);
            if (coding_.k > 0)
                writer.put(1, 1);
        }
    }
    writer.flush();
    return black_;
}

uint64_t EncodeFax(const uint8_t* rows, size_t stride, int width, int height,
                   const FaxCoding& coding, std::vector<uint8_t>& out) {
    FaxRowEncoder encoder(width, coding, out);
    std::vector<int> line;
    line.reserve(static_cast<size_t>(width) + 4);
    for (int y = 0; y < height; ++y) {
        FindChanges(rows + stride * static_cast<size_t>(y), width, line);
        encoder.addRow(line);
    }
    return encoder.finish();
}
