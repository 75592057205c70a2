#include "FaxEncoder.h"

#include <bit>
#include <cstring>

namespace {

struct Code {
    uint16_t bits;
    uint8_t length;
};

// T.4's run-length codes: terminating codes for runs 0..63, make-up codes
// for 64..1728 in steps of 64, and the make-up codes both colours share for
// 1792..2560.
constexpr Code kWhiteTerminating[64] = {
    {0x35, 8}, {0x7, 6},  {0x7, 4},  {0x8, 4},  {0xB, 4},  {0xC, 4},  {0xE, 4},  {0xF, 4},
    {0x13, 5}, {0x14, 5}, {0x7, 5},  {0x8, 5},  {0x8, 6},  {0x3, 6},  {0x34, 6}, {0x35, 6},
    {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0xC, 7},  {0x8, 7},  {0x17, 7}, {0x3, 7},  {0x4, 7},
    {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x2, 8},  {0x3, 8},  {0x1A, 8},
    {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x4, 8},  {0x5, 8},  {0xA, 8},
    {0xB, 8},  {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
    {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8}, {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8}};
constexpr Code kWhiteMakeUp[27] = {{0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8},
                                   {0x64, 8}, {0x65, 8}, {0x68, 8}, {0x67, 8}, {0xCC, 9}, {0xCD, 9},
                                   {0xD2, 9}, {0xD3, 9}, {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9},
                                   {0xD8, 9}, {0xD9, 9}, {0xDA, 9}, {0xDB, 9}, {0x98, 9}, {0x99, 9},
                                   {0x9A, 9}, {0x18, 6}, {0x9B, 9}};
constexpr Code kBlackTerminating[64] = {
    {0x37, 10}, {0x2, 3},   {0x3, 2},   {0x2, 2},   {0x3, 3},   {0x3, 4},   {0x2, 4},   {0x3, 5},
    {0x5, 6},   {0x4, 6},   {0x4, 7},   {0x5, 7},   {0x7, 7},   {0x4, 8},   {0x7, 8},   {0x18, 9},
    {0x17, 10}, {0x18, 10}, {0x8, 10},  {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
    {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
    {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
    {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
    {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12}};
constexpr Code kBlackMakeUp[27] = {
    {0xF, 10},  {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12},
    {0x6C, 13}, {0x6D, 13}, {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13},
    {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13},
    {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13}};
constexpr Code kSharedMakeUp[13] = {{0x8, 11},  {0xC, 11},  {0xD, 11},  {0x12, 12}, {0x13, 12},
                                    {0x14, 12}, {0x15, 12}, {0x16, 12}, {0x17, 12}, {0x1C, 12},
                                    {0x1D, 12}, {0x1E, 12}, {0x1F, 12}};

constexpr Code kPass = {0x1, 4};
constexpr Code kHorizontal = {0x1, 3};
constexpr Code kEndOfLine = {0x1, 12};
// Vertical modes, a1 - b1 from -3 to 3.
constexpr Code kVertical[7] = {{0x2, 7}, {0x2, 6}, {0x2, 3}, {0x1, 1},
                               {0x3, 3}, {0x3, 6}, {0x3, 7}};

class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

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
    uint64_t bits_ = 0;
    int used_ = 0;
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

// The positions where a row changes colour, the row starting white; then
// `width` three times, so that every look-ahead of the coder finds an end.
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
    changes.insert(changes.end(), 3, width);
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

uint64_t EncodeFax(const uint8_t* rows, size_t stride, int width, int height,
                   const FaxCoding& coding, std::vector<uint8_t>& out) {
    BitWriter writer(out);
    uint64_t black = 0;
    std::vector<int> line;
    std::vector<int> reference(3, width); // an all-white row above the first
    line.reserve(static_cast<size_t>(width) + 4);
    reference.reserve(static_cast<size_t>(width) + 4);
    for (int y = 0; y < height; ++y) {
        FindChanges(rows + stride * static_cast<size_t>(y), width, line);
        // Black runs go from an even change to the next; the first end
        // marker closes a run still open at the row's end.
        for (size_t i = 0; i + 3 < line.size(); i += 2)
            black += static_cast<uint64_t>(line[i + 1] - line[i]);
        const bool twoDimensional = coding.k < 0 || (coding.k > 0 && y % coding.k != 0);
        if (coding.k >= 0 && coding.endOfLine) {
            writer.put(kEndOfLine);
            if (coding.k > 0)
                writer.put(twoDimensional ? 0 : 1, 1);
        }
        if (twoDimensional)
            CodeTwoDimensional(writer, line, reference, width);
        else
            CodeOneDimensional(writer, line, width);
        line.swap(reference);
    }
    if (coding.endOfBlock) {
        const int codes = coding.k < 0 ? 2 : 6;
        for (int i = 0; i < codes; ++i) {
            writer.put(kEndOfLine);
            if (coding.k > 0)
                writer.put(1, 1);
        }
    }
    writer.flush();
    return black;
}
