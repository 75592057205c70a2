#include "Jbig2GenericDecoder.h"
#include "MqProbabilities.h"

#include <algorithm>
#include <vector>

namespace {

struct Context {
    uint8_t index = 0;
    uint8_t mps = 0;
};

// The MQ decoder of T.88 Annex E with the software conventions of Annex
// F (the register C kept inverted), as jbig2dec runs it; `overrun` is set
// when it would need a byte past the data, which a stream ended by its
// marker never does.
class MqDecoder {
  public:
    MqDecoder(const uint8_t* data, size_t size) : data_(data), size_(size) {
        c_ = (~byte(0) & 0xFFu) << 16;
        byteIn();
        c_ <<= 7;
        ct_ -= 7;
        a_ = 0x8000;
    }

    bool overrun() const { return overrun_; }

    int decode(Context& cx) {
        const QeEntry& e = kMqProbabilities[cx.index];
        a_ -= e.qe;
        int bit;
        if ((c_ >> 16) < a_) {
            if (a_ & 0x8000)
                return cx.mps;
            bit = exchangeMps(cx, e);
        } else {
            c_ -= a_ << 16;
            bit = exchangeLps(cx, e);
        }
        do {
            if (ct_ == 0)
                byteIn();
            a_ <<= 1;
            c_ <<= 1;
            --ct_;
        } while ((a_ & 0x8000) == 0);
        return bit;
    }

  private:
    int exchangeMps(Context& cx, const QeEntry& e) {
        if (a_ < e.qe)
            return lps(cx, e);
        cx.index = e.nmps;
        return cx.mps;
    }
    int exchangeLps(Context& cx, const QeEntry& e) {
        const bool mps = a_ < e.qe;
        a_ = e.qe;
        if (mps) {
            cx.index = e.nmps;
            return cx.mps;
        }
        return lps(cx, e);
    }
    int lps(Context& cx, const QeEntry& e) {
        const int bit = 1 - cx.mps;
        if (e.switchMps)
            cx.mps = static_cast<uint8_t>(1 - cx.mps);
        cx.index = e.nlps;
        return bit;
    }

    uint32_t byte(size_t at) {
        if (at < size_)
            return data_[at];
        overrun_ = true;
        return 0xFF;
    }
    void byteIn() {
        if (byte(position_) == 0xFF) {
            const uint32_t next = byte(position_ + 1);
            if (next > 0x8F) { // a marker: 1-bits from here on
                ct_ = 8;
            } else {
                ++position_;
                c_ += 0xFE00 - (next << 9);
                ct_ = 7;
            }
        } else {
            ++position_;
            c_ += 0xFF00 - (byte(position_) << 8);
            ct_ = 8;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    uint32_t a_ = 0;
    uint32_t c_ = 0;
    int ct_ = 0;
    bool overrun_ = false;
};

uint32_t Read32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Three bytes of a row around byte `at` (bits 23..0), bytes outside the row
// white.
uint32_t Window(const uint8_t* row, size_t at, size_t rowBytes) {
    return (at >= 1 ? uint32_t(row[at - 1]) << 16 : 0) | uint32_t(row[at]) << 8 |
           (at + 1 < rowBytes ? uint32_t(row[at + 1]) : 0);
}

// Generic region decoding, template 0 with the nominal adaptive pixels
// (T.88 6.2.5): the context is made of 4 pixels left on this row, 7 on the
// row above (x - 3 .. x + 3) and 5 two rows up (x - 2 .. x + 2), taken from
// three-byte windows of those rows, a byte of pixels at a time. Pixels past
// the row's end are white in the rows above (the image starts white and a
// copied row keeps that).
bool DecodeGeneric(const uint8_t* data, size_t size, bool typicalPrediction, BilevelImage& image) {
    const int width = image.width();
    const size_t rowBytes = image.rowBytes();
    const std::vector<uint8_t> white(rowBytes, 0);
    std::vector<Context> contexts(65536);
    MqDecoder mq(data, size);
    bool typical = false;
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* row = image.row(y);
        const uint8_t* above = y >= 1 ? image.row(y - 1) : white.data();
        const uint8_t* above2 = y >= 2 ? image.row(y - 2) : white.data();
        if (typicalPrediction) {
            typical ^= mq.decode(contexts[0x9B25]) != 0;
            if (typical) {
                std::copy_n(above, rowBytes, row);
                continue;
            }
        }
        uint32_t current = 0;
        for (size_t at = 0; at < rowBytes; ++at) {
            const uint32_t line1 = Window(above, at, rowBytes);
            const uint32_t line2 = Window(above2, at, rowBytes);
            const int pixels = std::min(8, width - static_cast<int>(at * 8));
            uint32_t out = 0;
            for (int k = 0; k < pixels; ++k) {
                const uint32_t context = ((line2 >> (13 - k)) & 0x1F) << 11 |
                                         ((line1 >> (12 - k)) & 0x7F) << 4 | (current & 0xF);
                const uint32_t bit = static_cast<uint32_t>(mq.decode(contexts[context]));
                current = current << 1 | bit;
                out |= bit << (7 - k);
            }
            row[at] = static_cast<uint8_t>(out);
        }
        if (mq.overrun())
            return false;
    }
    return !mq.overrun();
}

enum : uint8_t {
    kImmediateGenericRegion = 38,
    kImmediateLosslessGenericRegion = 39,
    kPageInformation = 48,
    kEndOfPage = 49,
};

} // namespace

std::optional<BilevelImage> DecodeJbig2Generic(const uint8_t* data, size_t size, int width,
                                               int height) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    bool page = false;
    std::optional<BilevelImage> image;
    size_t at = 0;
    while (at < size) {
        // Segment header: number, flags, referred-to segments (none
        // allowed), page association, data length.
        if (size - at < 11)
            return std::nullopt;
        const uint8_t flags = data[at + 4];
        const uint8_t type = flags & 0x3F;
        const size_t association = (flags & 0x40) ? 4 : 1;
        if ((data[at + 5] >> 5) != 0)
            return std::nullopt;
        at += 6;
        if (size - at < association + 4)
            return std::nullopt;
        at += association;
        const uint32_t length = Read32(data + at);
        at += 4;
        if (length > size - at)
            return std::nullopt;
        const uint8_t* body = data + at;
        at += length;

        if (type == kPageInformation) {
            // Size, resolution, flags (the default pixel white, combination
            // by OR), striping.
            if (page || image || length != 19 || Read32(body) != uint32_t(width) ||
                Read32(body + 4) != uint32_t(height) || (body[16] & 0xFC) != 0)
                return std::nullopt;
            page = true;
        } else if (type == kImmediateGenericRegion || type == kImmediateLosslessGenericRegion) {
            // Region information: the whole page, combined by OR; then the
            // generic region flags and the four adaptive pixels.
            if (!page || image || length < 18 + 8 || Read32(body) != uint32_t(width) ||
                Read32(body + 4) != uint32_t(height) || Read32(body + 8) != 0 ||
                Read32(body + 12) != 0 || body[16] != 0)
                return std::nullopt;
            const uint8_t generic = body[17];
            if ((generic & ~0x08) != 0) // MMR, another template or extended: refused
                return std::nullopt;
            static constexpr uint8_t kNominal[8] = {3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE};
            for (int i = 0; i < 8; ++i)
                if (body[18 + i] != kNominal[i])
                    return std::nullopt;
            image.emplace(width, height);
            if (!DecodeGeneric(body + 26, length - 26, (generic & 0x08) != 0, *image))
                return std::nullopt;
        } else if (type == kEndOfPage) {
            if (!image || length != 0)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return image;
}
