/*
 * Packs gray samples into one bit a pixel and counts dark pixels, either in packed rows or
 * straight from RGB. countBlack() hands the image's own bits to CountBlackBits, which also accepts
 * rows held elsewhere. The loops take eight pixels or eight bytes at a time where they can and
 * finish the remainder singly.
 */
#include "BilevelImage.h"

#include <bit>
#include <cstring>

// Starts all white. The row size rounds up, so a width of 10 takes 2 bytes; rowBytes_ must stay
// declared before bits_, whose size is computed from it.
BilevelImage::BilevelImage(int width, int height)
    : width_(width), height_(height), rowBytes_((static_cast<size_t>(width) + 7) / 8),
      bits_(rowBytes_ * static_cast<size_t>(height), 0) {}

BilevelImage BilevelImage::FromGray(const uint8_t* gray, int width, int height, ptrdiff_t stride) {
    BilevelImage image(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = gray + stride * y;
        uint8_t* out = image.row(y);
        int x = 0;
        for (; x + 8 <= width; x += 8, in += 8) {
            unsigned byte = 0;
            for (int b = 0; b < 8; ++b)
                byte = (byte << 1) | (in[b] < 128 ? 1u : 0u);
            *out++ = static_cast<uint8_t>(byte);
        }
        // Leftover pixels move to the top of the last byte: at width 10, two black ones give
        // binary 11, shifted by 6 to 0xC0.
        if (x < width) {
            unsigned byte = 0;
            int b = 0;
            for (; x < width; ++x, ++b)
                byte = (byte << 1) | (*in++ < 128 ? 1u : 0u);
            *out = static_cast<uint8_t>(byte << (8 - b));
        }
    }
    return image;
}

uint64_t BilevelImage::countBlack() const {
    return CountBlackBits(bits_.data(), width_, height_, rowBytes_);
}

void BilevelImage::invert() {
    uint8_t* p = bits_.data();
    size_t n = bits_.size();
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t word;
        // memcpy allows any alignment of `p`, and byte order does not matter as every bit is
        // flipped.
        std::memcpy(&word, p, 8);
        word = ~word;
        std::memcpy(p, &word, 8);
    }
    for (; n > 0; --n, ++p)
        *p = static_cast<uint8_t>(~*p);
}

uint64_t CountBlackBits(const uint8_t* bits, int width, int height, size_t stride) {
    const size_t fullBytes = static_cast<size_t>(width) / 8;
    const int rest = width % 8;
    // Covers the pixels of a partly filled last byte: width 10 leaves 2, giving 0xC0. Without it,
    // padding that invert() set to 1 would count as black.
    const unsigned restMask = rest ? (0xFFu << (8 - rest)) & 0xFFu : 0u;
    uint64_t black = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits + stride * static_cast<size_t>(y);
        size_t i = 0;
        for (; i + 8 <= fullBytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, row + i, sizeof word);
            black += static_cast<uint64_t>(std::popcount(word));
        }
        for (; i < fullBytes; ++i)
            black += static_cast<uint64_t>(std::popcount(static_cast<unsigned>(row[i])));
        if (rest)
            black += static_cast<uint64_t>(std::popcount(row[fullBytes] & restMask));
    }
    return black;
}

namespace {

// Reads 24 bytes, so eight whole pixels must be left in the row.
bool AllWhite(const uint8_t* p) {
    uint64_t a, b, c;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    std::memcpy(&c, p + 16, 8);
    return (a & b & c) == ~uint64_t(0);
}

} // namespace

uint64_t CountDarkRgb(const uint8_t* rgb, int width, int height, ptrdiff_t stride) {
    uint64_t dark = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rgb + stride * y;
        int x = 0;
        while (x < width) {
            // Eight white pixels at a time: most of a page is paper.
            if (x + 8 <= width && AllWhite(p)) {
                x += 8;
                p += 24;
                continue;
            }
            // ITU-R BT.601 weights, as MuPDF's own RGB-to-gray conversion.
            const unsigned luma = (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
            // The weights add up to 256, which keeps luma within 0 to 255. Pure red gives 76 and
            // counts as dark, pure green gives 149 and does not.
            dark += luma < 128 ? 1 : 0;
            ++x;
            p += 3;
        }
    }
    return dark;
}
