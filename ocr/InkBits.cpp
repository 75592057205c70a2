/*
 * Tells whether an 8-bit gray page is nothing but ink with softened edges, and makes a 1-bit image
 * of such a page. Both functions reject other formats, read the gray bytes straight from
 * Leptonica's rows and take the same middle gray as the border between dark and light. Neither
 * calls the other, so inkBits converts a photograph as readily as a drawn page; a caller that
 * cares has to ask onlyEdgesOfInk first.
 */
#include "ocr/InkBits.h"

#include <algorithm>
#include <allheaders.h>
#include <stdexcept>

namespace glyphon {
namespace {

constexpr int kHalfCovered = 128;
constexpr int kQuarterCovered = 192;

constexpr std::size_t kPixelsForEachStrayShade = 2000;

// With a colormap a byte would be a palette index, not a shade, and the comparisons below would
// mean nothing.
void requireGray(Pix& gray) {
    if (pixGetDepth(&gray) != 8 || pixGetColormap(&gray))
        throw std::invalid_argument("ink needs an 8-bit gray image");
}

} // namespace

bool onlyEdgesOfInk(Pix& gray, int tolerance) {
    requireGray(gray);
    const int w = pixGetWidth(&gray), h = pixGetHeight(&gray), wpl = pixGetWpl(&gray);
    const l_uint32* data = pixGetData(&gray);
    auto at = [&](int x, int y) { return GET_DATA_BYTE(data + static_cast<size_t>(y) * wpl, x); };
    // A page of 1000 by 1000 pixels may have 500 strays and fails at the 501st; one of fewer than
    // 2,000 pixels may have none.
    const std::size_t strayAllowed = static_cast<std::size_t>(w) * h / kPixelsForEachStrayShade;
    std::size_t strays = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = at(x, y);
            if (v <= tolerance || v >= 255 - tolerance)
                continue;
            bool darker = false, lighter = false;
            // The window includes the pixel itself, so a shade of 100 already counts as the dark
            // side and needs just one neighbour of 128 or more.
            for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
                    const int n = at(nx, ny);
                    darker = darker || n < kHalfCovered;
                    lighter = lighter || n >= kHalfCovered;
                }
            if (!(darker && lighter) && ++strays > strayAllowed)
                return false;
        }
    return true;
}

PixPtr inkBits(Pix& gray) {
    requireGray(gray);
    const int w = pixGetWidth(&gray), h = pixGetHeight(&gray);
    PixPtr bits = makePix(w, h, 1);
    pixCopyResolution(bits.get(), &gray);
    const int wpl = pixGetWpl(&gray), bitsWpl = pixGetWpl(bits.get());
    const l_uint32* data = pixGetData(&gray);
    l_uint32* out = pixGetData(bits.get());
    auto at = [&](int x, int y) { return GET_DATA_BYTE(data + static_cast<size_t>(y) * wpl, x); };
    for (int y = 0; y < h; ++y) {
        l_uint32* outRow = out + static_cast<size_t>(y) * bitsWpl;
        for (int x = 0; x < w; ++x) {
            const int v = at(x, y);
            bool black = v < kHalfCovered;
            // Both comparisons are strict: 180 between 255 and 230 turns black, while two equal
            // pixels of 180 side by side are no ridge across. They look at the gray source, not at
            // bits already set, so the scan order does not matter.
            if (!black && v < kQuarterCovered) {
                const bool acrossRidge = x > 0 && x + 1 < w && at(x - 1, y) > v && at(x + 1, y) > v;
                const bool downRidge = y > 0 && y + 1 < h && at(x, y - 1) > v && at(x, y + 1) > v;
                black = acrossRidge || downRidge;
            }
            if (black)
                SET_DATA_BIT(outRow, x);
        }
    }
    return bits;
}

} // namespace glyphon
