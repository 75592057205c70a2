/*
 * Builds JBIG2 pages from packed pixels (1 = black) as bare segments without a file header. One
 * entry point codes the page as a single generic region, with fax or arithmetic coding. The other
 * cuts it into square cells, stores each different cell once in a symbol dictionary and places the
 * cells through a text region. Both gather a segment's data in a vector, fixed fields first and
 * coded bytes after, before PutSegment adds the header. The arithmetic coder adapts with each bit,
 * so values must be coded in exactly the order in which a decoder reads them.
 */
#include "Jbig2Writer.h"

#include <map>
#include <stdexcept>

#include "runner/converter/FaxEncoder.h"
#include "runner/converter/MqProbabilities.h"

namespace {

// Most significant byte first, as JBIG2 stores its numbers: 0x120 goes out as 00 00 01 20. `shift`
// is signed so that the loop can end at -8.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Type numbers from T.88. They fill the low six bits of the header's flags byte; writing the bare
// number leaves the bit for a four-byte page association clear.
enum SegmentType : uint8_t {
    kSymbolDictionary = 0,
    kImmediateTextRegion = 6,
    kImmediateLosslessGenericRegion = 39,
    kPageInformation = 48,
    kEndOfPage = 49,
};

// A segment header (one-byte page association and referred-to numbers) and
// its data.
void PutSegment(std::vector<uint8_t>& out, uint32_t number, SegmentType type, uint8_t page,
                const std::vector<uint8_t>& referredTo, const std::vector<uint8_t>& data) {
    Put32(out, number);
    out.push_back(type);
    // The count sits in the top three bits, so one reference gives 0x20. This short form holds at
    // most four references, and one-byte reference numbers are valid only for segment numbers up
    // to 256.
    out.push_back(static_cast<uint8_t>(referredTo.size() << 5));
    out.insert(out.end(), referredTo.begin(), referredTo.end());
    out.push_back(page);
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> PageInformation(int width, int height) {
    std::vector<uint8_t> data;
    Put32(data, static_cast<uint32_t>(width));
    Put32(data, static_cast<uint32_t>(height));
    Put32(data, 0); // resolution unknown
    Put32(data, 0);
    data.push_back(0); // default pixel white, combination by OR
    data.push_back(0); // not striped
    // Second byte of the 16-bit striping field, which brings the segment to its fixed 19 bytes.
    data.push_back(0);
    return data;
}

// The region segment information field of a region covering the page.
void PutRegion(std::vector<uint8_t>& data, int width, int height) {
    Put32(data, static_cast<uint32_t>(width));
    Put32(data, static_cast<uint32_t>(height));
    // The region's x and y on the page, both 0. The flags byte after them selects combination by
    // OR.
    Put32(data, 0);
    Put32(data, 0);
    data.push_back(0);
}

// The MQ arithmetic coder of T.88 Annex E.
class MqEncoder {
  public:
    // What the coder has learnt about one context: the row of the probability table and the more
    // probable bit. Encoder and decoder both start from zero.
    struct State {
        uint8_t index = 0;
        uint8_t mps = 0;
    };

    // The extra byte in front lets byteOut look at a previous byte from its first call on; finish
    // drops it.
    MqEncoder() : bytes_(1, 0) {}

    void encode(State& cx, int bit) {
        const QeEntry& e = kMqProbabilities[cx.index];
        // `a_` is the width of the current interval and `c_` its lower end. `qe` is the share of
        // the less probable bit, and what remains belongs to the more probable one.
        a_ -= e.qe;
        if (bit == cx.mps) {
            if ((a_ & 0x8000) == 0) {
                // If the remainder is smaller than `qe`, the two shares are exchanged and the more
                // probable bit takes the larger, lower one, so `c_` stays. The decoder makes the
                // same comparison.
                if (a_ < e.qe)
                    a_ = e.qe;
                else
                    c_ += e.qe;
                cx.index = e.nmps;
                renormalise();
            } else {
                // The interval is still at least 0x8000 wide, so neither the state changes nor are
                // bits shifted out.
                c_ += e.qe;
            }
        } else {
            if (a_ < e.qe)
                c_ += e.qe;
            else
                a_ = e.qe;
            // `e` still refers to the entry the bit was coded with. The flip must go by that
            // entry, not by the one the index moves to next.
            if (e.switchMps)
                cx.mps = static_cast<uint8_t>(1 - cx.mps);
            cx.index = e.nlps;
            renormalise();
        }
    }

    // Ends the stream and uses up the coder, so call it once, after the last bit.
    std::vector<uint8_t> finish() {
        const uint32_t limit = c_ + a_;
        // Picks a value inside the final interval that ends in as many one bits as possible. With
        // `c_` 0 and `a_` 0x8000 the limit is 0x8000; 0xFFFF is too large, so 0x7FFF is taken.
        c_ |= 0xFFFF;
        if (c_ >= limit)
            c_ -= 0x8000;
        // Moves the bits still held into the position byteOut reads from. That call sets `ct_`
        // anew for the second shift.
        c_ <<= ct_;
        byteOut();
        c_ <<= ct_;
        byteOut();
        // The stream closes with the marker FF AC. A last byte that is already FF serves as its
        // first half.
        if (bytes_.back() != 0xFF)
            bytes_.push_back(0xFF);
        bytes_.push_back(0xAC);
        return std::vector<uint8_t>(bytes_.begin() + 1, bytes_.end());
    }

  private:
    // Doubles interval and code value together until `a_` is back at 0x8000 or more: 0x3000 takes
    // two steps, to 0xC000. Each time `ct_` reaches 0 a byte is due.
    void renormalise() {
        do {
            a_ <<= 1;
            c_ <<= 1;
            if (--ct_ == 0)
                byteOut();
        } while ((a_ & 0x8000) == 0);
    }
    void byteOut() {
        // After an FF byte only seven new bits are written. The free top bit takes a later carry,
        // which therefore never has to pass through the FF.
        if (bytes_.back() == 0xFF) {
            bytes_.push_back(static_cast<uint8_t>(c_ >> 20));
            c_ &= 0xFFFFF;
            ct_ = 7;
        } else if (c_ < 0x8000000) {
            bytes_.push_back(static_cast<uint8_t>(c_ >> 19));
            c_ &= 0x7FFFF;
            ct_ = 8;
        } else {
            // Bit 27 of `c_` is a carry into the byte already written. That byte isn't FF here, so
            // adding one can't overflow it.
            ++bytes_.back();
            if (bytes_.back() == 0xFF) {
                // The carry has just made the previous byte FF, so the next one must again hold
                // only seven bits. The carry bit is cleared first, or it would be written twice.
                c_ &= 0x7FFFFFF;
                bytes_.push_back(static_cast<uint8_t>(c_ >> 20));
                c_ &= 0xFFFFF;
                ct_ = 7;
            } else {
                bytes_.push_back(static_cast<uint8_t>(c_ >> 19));
                c_ &= 0x7FFFF;
                ct_ = 8;
            }
        }
    }

    std::vector<uint8_t> bytes_; // [0] stands before the stream
    uint32_t a_ = 0x8000;
    uint32_t c_ = 0;
    // Shifts left until the next byte: 12 before the first, then 8, or 7 after an FF byte.
    int ct_ = 12;
};

// Integer coding of T.88 Annex A.2, one context set per kind of value.
class IntegerCoder {
  public:
    void encode(MqEncoder& mq, int value) { encode(mq, value < 0, value < 0 ? -value : value); }
    // Coded as minus zero, which the public encode can't produce because it sets the sign only for
    // values below zero.
    void encodeOutOfBand(MqEncoder& mq) { encode(mq, true, 0); }

  private:
    void encode(MqEncoder& mq, bool negative, int magnitude) {
        struct Range {
            int prefixOnes;
            int bits;
            int offset;
        };
        static constexpr Range kRanges[] = {{0, 2, 0},  {1, 4, 4},    {2, 6, 20},
                                            {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
        const Range* range = &kRanges[0];
        // Keeps the last range whose offset is not above the magnitude. For 32 that is {2, 6, 20}:
        // sign 0, prefix 110, then 32 - 20 = 12 in six bits, 001100.
        for (const Range& r : kRanges)
            if (magnitude >= r.offset)
                range = &r;
        // Each value starts again at context 1, while the statistics in `contexts_` carry over
        // from value to value.
        prev_ = 1;
        put(mq, negative ? 1 : 0);
        for (int i = 0; i < range->prefixOnes; ++i)
            put(mq, 1);
        // The longest prefix, five ones, has no closing zero because no longer one exists to tell
        // it from.
        if (range->prefixOnes < 5)
            put(mq, 0);
        const uint32_t rest = static_cast<uint32_t>(magnitude - range->offset);
        for (int i = range->bits - 1; i >= 0; --i)
            put(mq, static_cast<int>((rest >> i) & 1));
    }
    void put(MqEncoder& mq, int bit) {
        mq.encode(contexts_[prev_], bit);
        // The context number is a leading 1 followed by the bits so far: 0, 1, 1, 0 lead from 1 to
        // 2, 5, 11 and 22. From 256 on just the last eight bits are kept below a fixed top bit, so
        // the index stays under 512.
        prev_ = prev_ < 256 ? (prev_ << 1) | bit : (((prev_ << 1) | bit) & 511) | 256;
    }

    MqEncoder::State contexts_[512];
    int prev_ = 1;
};

class Bitmap {
  public:
    Bitmap(int width, int height)
        : width_(width), height_(height), pixels_(size_t(width) * size_t(height), 0) {}
    int width() const { return width_; }
    int height() const { return height_; }
    // Pixels outside the bitmap read as white. The context template reaches over the edges and
    // relies on this, as a decoder does.
    int at(int x, int y) const {
        return x < 0 || y < 0 || x >= width_ || y >= height_ ? 0 : pixels_[size_t(y) * width_ + x];
    }
    void set(int x, int y, int value) { pixels_[size_t(y) * width_ + x] = uint8_t(value); }
    // Compares pixels but not sizes, so the keys of one map must all have the same dimensions, as
    // the cells do.
    bool operator<(const Bitmap& other) const { return pixels_ < other.pixels_; }
    bool empty() const {
        for (uint8_t p : pixels_)
            if (p)
                return false;
        return true;
    }

  private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

// Generic region coding with template 0 and its nominal adaptive pixels,
// as T.88 6.2.5.3 reads it.
// `repeats`: with typical prediction, which rows repeat the one above.
void EncodeGeneric(MqEncoder& mq, std::vector<MqEncoder::State>& contexts, const Bitmap& b,
                   const std::vector<bool>* repeats = nullptr) {
    bool typical = false;
    for (int y = 0; y < b.height(); ++y) {
        if (repeats) {
            const bool repeat = (*repeats)[size_t(y)];
            // Codes whether the repeat state changes, not the state itself: rows no, yes, yes, no
            // give the bits 0, 1, 0, 1. The context number is the one T.88 fixes for template 0.
            mq.encode(contexts[0x9B25], repeat != typical ? 1 : 0);
            typical = repeat;
            if (repeat)
                continue;
        }
        for (int x = 0; x < b.width(); ++x) {
            // Sixteen neighbours form the context number: four to the left, seven in the row above
            // and five two rows up. All precede the pixel in coding order, so a decoder can form
            // the same number. Bits 4, 10, 11 and 15 are the adaptive pixels and must agree with
            // kNominalAt.
            const unsigned context =
                b.at(x - 1, y) | b.at(x - 2, y) << 1 | b.at(x - 3, y) << 2 | b.at(x - 4, y) << 3 |
                b.at(x + 3, y - 1) << 4 | b.at(x + 2, y - 1) << 5 | b.at(x + 1, y - 1) << 6 |
                b.at(x, y - 1) << 7 | b.at(x - 1, y - 1) << 8 | b.at(x - 2, y - 1) << 9 |
                b.at(x - 3, y - 1) << 10 | b.at(x + 2, y - 2) << 11 | b.at(x + 1, y - 2) << 12 |
                b.at(x, y - 2) << 13 | b.at(x - 1, y - 2) << 14 | b.at(x - 2, y - 2) << 15;
            mq.encode(contexts[context], b.at(x, y));
        }
    }
}

// Size of a mark and step of the grid in both directions. The width, height and position deltas
// below all rest on the two being equal.
constexpr int kCell = 32;
// The adaptive pixels of template 0 where T.88 puts them by default.
constexpr int8_t kNominalAt[8] = {3, -1, -3, -1, 2, -2, -2, -2};

} // namespace

std::vector<uint8_t> Jbig2GenericPage(const std::vector<uint8_t>& black, int width, int height,
                                      Jbig2Generic form) {
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> region;
    PutRegion(region, width, height);
    if (form == Jbig2Generic::Mmr) {
        region.push_back(0x01);
        // The coded rows must come after the region fields and the flags byte already in `region`.
        // Fax coding has no adaptive pixels, so none are written.
        EncodeFax(black.data(), rowBytes, width, height, FaxCoding{}, region);
    } else {
        const bool typical = form == Jbig2Generic::ArithmeticTypical;
        region.push_back(typical ? 0x08 : 0x00); // arithmetic coding, template 0
        for (int8_t at : kNominalAt)
            region.push_back(static_cast<uint8_t>(at));
        Bitmap page(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                page.set(x, y, (black[rowBytes * size_t(y) + size_t(x / 8)] >> (7 - x % 8)) & 1);
        MqEncoder mq;
        std::vector<MqEncoder::State> contexts(65536);
        std::vector<bool> skip(size_t(height), false);
        // Row 0 is compared with row -1, which reads as white, so a blank first row counts as a
        // repeat. A decoder assumes the same white row above the page.
        for (int y = 0; typical && y < height; ++y) {
            bool same = true;
            for (int x = 0; x < width && same; ++x)
                same = page.at(x, y) == page.at(x, y - 1);
            skip[size_t(y)] = same;
        }
        EncodeGeneric(mq, contexts, page, typical ? &skip : nullptr);
        const std::vector<uint8_t> coded = mq.finish();
        region.insert(region.end(), coded.begin(), coded.end());
    }
    std::vector<uint8_t> out;
    PutSegment(out, 0, kPageInformation, 1, {}, PageInformation(width, height));
    PutSegment(out, 1, kImmediateLosslessGenericRegion, 1, {}, region);
    PutSegment(out, 2, kEndOfPage, 1, {}, {});
    return out;
}

Jbig2Symbols Jbig2SymbolPage(const std::vector<uint8_t>& black, int width, int height) {
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    // Maps each different cell to its number, given in order of first appearance.
    std::map<Bitmap, int> symbols;
    struct Instance {
        int x, y, symbol;
    };
    std::vector<Instance> instances;
    // Cells are visited row by row and from left to right. The text region needs the instances in
    // this order, since it codes a strip at a time.
    for (int cy = 0; cy < height; cy += kCell)
        for (int cx = 0; cx < width; cx += kCell) {
            Bitmap cell(kCell, kCell);
            // Cells that cross the right or bottom edge keep white pixels beyond the page.
            for (int y = cy; y < std::min(cy + kCell, height); ++y)
                for (int x = cx; x < std::min(cx + kCell, width); ++x)
                    cell.set(x - cx, y - cy,
                             (black[rowBytes * size_t(y) + size_t(x / 8)] >> (7 - x % 8)) & 1);
            // A blank cell needs no instance because the page starts out white.
            if (cell.empty())
                continue;
            // emplace leaves an existing equal cell alone and returns it, so repeated marks share
            // one number. The new number counts only when the cell is inserted.
            const auto found = symbols.emplace(cell, static_cast<int>(symbols.size())).first;
            instances.push_back({cx, cy, found->second});
        }
    if (symbols.size() < 2)
        throw std::invalid_argument("a symbol page needs two different marks");
    // The map is sorted by pixels, but the dictionary must list symbols by number. The pointers
    // stay valid because `symbols` isn't changed from here on.
    std::vector<const Bitmap*> byId(symbols.size());
    for (const auto& [bitmap, id] : symbols)
        byId[size_t(id)] = &bitmap;

    // The dictionary: one height class of cells, each coded as a generic
    // region, all of them exported.
    std::vector<uint8_t> dictionary;
    dictionary.push_back(0x00); // arithmetic coding, template 0
    dictionary.push_back(0x00);
    for (int8_t at : kNominalAt)
        dictionary.push_back(static_cast<uint8_t>(at));
    Put32(dictionary, static_cast<uint32_t>(symbols.size()));
    Put32(dictionary, static_cast<uint32_t>(symbols.size()));
    {
        MqEncoder mq;
        // Each kind of value has its own statistics, but all share one coder, so their bits mix in
        // one stream in call order.
        IntegerCoder heights, widths, exports;
        std::vector<MqEncoder::State> generic(65536);
        heights.encode(mq, kCell);
        for (size_t i = 0; i < byId.size(); ++i) {
            // Widths are coded as differences within the height class: 32 for the first symbol,
            // then 0. The out-of-band value after the loop ends the class.
            widths.encode(mq, i == 0 ? kCell : 0);
            EncodeGeneric(mq, generic, *byId[i]);
        }
        widths.encodeOutOfBand(mq);
        // Export flags are run lengths that alternate between left out and exported: none left
        // out, then all symbols exported.
        exports.encode(mq, 0);
        exports.encode(mq, static_cast<int>(symbols.size()));
        const std::vector<uint8_t> coded = mq.finish();
        dictionary.insert(dictionary.end(), coded.begin(), coded.end());
    }

    // The text region: one strip per row of cells, top-left reference
    // corner, every instance a cell.
    std::vector<uint8_t> text;
    PutRegion(text, width, height);
    text.push_back(0x00);
    text.push_back(0x10); // REFCORNER top left
    Put32(text, static_cast<uint32_t>(instances.size()));
    {
        int codeLength = 0;
        // Smallest number of bits that can tell all symbols apart: 5 symbols need 3. It isn't
        // written to the stream; a decoder works it out from the symbol count.
        while ((size_t(1) << codeLength) < symbols.size())
            ++codeLength;
        MqEncoder mq;
        IntegerCoder stripT, firstS, deltaS;
        std::vector<MqEncoder::State> ids(size_t(1) << (codeLength + 1));
        stripT.encode(mq, 0);
        int stripTop = 0, firstX = 0;
        // The header has no increment because the inner loop advances `i` to the first instance of
        // the next row. Rows without marks get no strip; the next delta spans them.
        for (size_t i = 0; i < instances.size();) {
            const int row = instances[i].y;
            stripT.encode(mq, row - stripTop);
            stripTop = row;
            int curS = 0;
            for (bool first = true; i < instances.size() && instances[i].y == row; ++i) {
                const Instance& in = instances[i];
                if (first) {
                    // A strip's first x is relative to the first x of the strip before it, not to
                    // where that strip ended.
                    firstS.encode(mq, in.x - firstX);
                    firstX = in.x;
                    first = false;
                } else {
                    deltaS.encode(mq, in.x - curS);
                }
                // The number is coded from its top bit down, each bit in a context made of the
                // bits before it. Symbol 5 in 3 bits uses contexts 1, 3 and 6.
                unsigned prev = 1;
                for (int bit = codeLength - 1; bit >= 0; --bit) {
                    const int d = (in.symbol >> bit) & 1;
                    mq.encode(ids[prev], d);
                    prev = (prev << 1) | unsigned(d);
                }
                // A decoder moves on by the symbol width less one, so the next delta counts from
                // the cell's last column. Cells at 0 and 32 give 32 - 31 = 1.
                curS = in.x + kCell - 1;
            }
            deltaS.encodeOutOfBand(mq);
        }
        const std::vector<uint8_t> coded = mq.finish();
        text.insert(text.end(), coded.begin(), coded.end());
    }

    Jbig2Symbols out;
    // Page 0 marks the dictionary as belonging to no single page. The text region refers to it by
    // number 1, so a reader must take in `globals` before `page`.
    PutSegment(out.globals, 1, kSymbolDictionary, 0, {}, dictionary);
    PutSegment(out.page, 2, kPageInformation, 1, {}, PageInformation(width, height));
    PutSegment(out.page, 3, kImmediateTextRegion, 1, {1}, text);
    PutSegment(out.page, 4, kEndOfPage, 1, {}, {});
    return out;
}
