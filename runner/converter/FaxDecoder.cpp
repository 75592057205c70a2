#include "FaxDecoder.h"

#include <array>

#include "FaxCodes.h"

namespace {

using namespace fax;

// Lookup of the run-length codes by their next 13 bits (the longest code).
struct RunEntry {
    int16_t run = 0;
    uint8_t length = 0; // 0: no code
};
constexpr int kRunBits = 13;
using RunTable = std::array<RunEntry, size_t(1) << kRunBits>;

void Enter(RunTable& table, Code code, int run) {
    const uint32_t first = uint32_t(code.bits) << (kRunBits - code.length);
    const uint32_t count = uint32_t(1) << (kRunBits - code.length);
    for (uint32_t i = 0; i < count; ++i)
        table[first + i] = RunEntry{static_cast<int16_t>(run), code.length};
}

RunTable MakeRunTable(const Code (&terminating)[64], const Code (&makeUp)[27]) {
    RunTable table{};
    for (int run = 0; run < 64; ++run)
        Enter(table, terminating[run], run);
    for (int i = 0; i < 27; ++i)
        Enter(table, makeUp[i], 64 * (i + 1));
    for (int i = 0; i < 13; ++i)
        Enter(table, kSharedMakeUp[i], 1792 + 64 * i);
    return table;
}

const RunTable kWhiteRuns = MakeRunTable(kWhiteTerminating, kWhiteMakeUp);
const RunTable kBlackRuns = MakeRunTable(kBlackTerminating, kBlackMakeUp);

// Two-dimensional modes by their next 7 bits.
enum class Mode : uint8_t { Invalid, Pass, Horizontal, Vertical };
struct ModeEntry {
    Mode mode = Mode::Invalid;
    int8_t offset = 0; // a1 - b1 of a vertical mode
    uint8_t length = 0;
};
constexpr int kModeBits = 7;
using ModeTable = std::array<ModeEntry, size_t(1) << kModeBits>;

ModeTable MakeModeTable() {
    ModeTable table{};
    const auto enter = [&](Code code, ModeEntry entry) {
        entry.length = code.length;
        const uint32_t first = uint32_t(code.bits) << (kModeBits - code.length);
        for (uint32_t i = 0; i < (uint32_t(1) << (kModeBits - code.length)); ++i)
            table[first + i] = entry;
    };
    enter(kPass, {Mode::Pass, 0, 0});
    enter(kHorizontal, {Mode::Horizontal, 0, 0});
    for (int d = -3; d <= 3; ++d)
        enter(kVertical[d + 3], {Mode::Vertical, static_cast<int8_t>(d), 0});
    return table;
}

const ModeTable kModes = MakeModeTable();

// Adds a change at `position` unless it ends the row; a change at the
// place of the last one (a run of no pixels) takes that one back, so that
// the list stays the row's own changes.
void AddChange(std::vector<int>& changes, int position, int width) {
    if (position >= width)
        return;
    if (!changes.empty() && changes.back() == position)
        changes.pop_back();
    else
        changes.push_back(position);
}

} // namespace

FaxRowDecoder::FaxRowDecoder(const uint8_t* data, size_t size, int width, const FaxCoding& coding)
    : data_(data), size_(size), width_(width), coding_(coding), reference_(3, width) {}

uint32_t FaxRowDecoder::peek(int bits) const {
    // Bits past the end read as 0, which no code is made of alone; running
    // past the end is caught by exhausted().
    const size_t byte = position_ / 8;
    uint64_t word = 0;
    for (size_t i = 0; i < 5; ++i)
        word = (word << 8) | (byte + i < size_ ? data_[byte + i] : 0);
    word <<= 24 + position_ % 8; // the next bit at bit 63
    return static_cast<uint32_t>(word >> (64 - bits));
}

int FaxRowDecoder::readRun(bool black) {
    const RunTable& table = black ? kBlackRuns : kWhiteRuns;
    int total = 0;
    for (;;) {
        const RunEntry entry = table[peek(kRunBits)];
        if (entry.length == 0)
            return -1;
        skip(entry.length);
        total += entry.run;
        if (entry.run < 64 || total > width_)
            return exhausted() ? -1 : total;
    }
}

bool FaxRowDecoder::readEndOfLine() {
    // Fill bits (zeros) may stand before the code; at least 11 zeros and a
    // 1 make it.
    int zeros = 0;
    while (peek(1) == 0 && !exhausted()) {
        skip(1);
        ++zeros;
    }
    skip(1);
    return zeros >= 11 && !exhausted();
}

bool FaxRowDecoder::oneDimensional(std::vector<int>& changes) {
    int x = 0;
    bool black = false;
    while (x < width_) {
        const int run = readRun(black);
        if (run < 0 || x + run > width_)
            return false;
        x += run;
        AddChange(changes, x, width_);
        black = !black;
    }
    return true;
}

bool FaxRowDecoder::twoDimensional(std::vector<int>& changes) {
    const std::vector<int>& above = reference_;
    int a0 = -1;
    bool black = false;
    size_t b = 0;
    while (a0 < width_) {
        while (above[b] <= a0)
            ++b;
        // b1: the first change above, right of a0, to the colour opposite
        // a0's; changes to black stand at even indexes.
        const size_t at = b + ((b & 1) != (black ? 1u : 0u) ? 1 : 0);
        const int b1 = above[at];
        const int b2 = above[at + 1];
        const ModeEntry mode = kModes[peek(kModeBits)];
        skip(mode.length);
        switch (mode.mode) {
        case Mode::Pass:
            if (b2 >= width_)
                return false;
            a0 = b2;
            break;
        case Mode::Horizontal: {
            const int first = readRun(black);
            const int second = first < 0 ? -1 : readRun(!black);
            const int start = a0 < 0 ? 0 : a0;
            if (second < 0 || start + first + second > width_)
                return false;
            AddChange(changes, start + first, width_);
            AddChange(changes, start + first + second, width_);
            a0 = start + first + second;
            break;
        }
        case Mode::Vertical: {
            const int a1 = b1 + mode.offset;
            if (a1 > width_ || a1 < 0 || (a0 >= 0 && a1 <= a0))
                return false;
            AddChange(changes, a1, width_);
            a0 = a1;
            black = !black;
            break;
        }
        case Mode::Invalid:
            return false;
        }
        if (exhausted())
            return false;
    }
    return true;
}

bool FaxRowDecoder::next(std::vector<int>& changes) {
    changes.clear();
    bool twoDimensionalRow = coding_.k < 0;
    if (coding_.k >= 0) {
        // An end-of-line code starts with more zeros than any run code.
        const bool marked = peek(11) == 0;
        if (coding_.endOfLine && !marked)
            return false;
        if (marked && !readEndOfLine())
            return false;
        if (coding_.k > 0) {
            twoDimensionalRow = peek(1) == 0;
            skip(1);
        }
    }
    const bool read = twoDimensionalRow ? twoDimensional(changes) : oneDimensional(changes);
    if (!read || exhausted())
        return false;
    reference_ = changes;
    reference_.insert(reference_.end(), 3, width_);
    return true;
}
