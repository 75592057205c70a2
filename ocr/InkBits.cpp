#include "ocr/InkBits.h"

#include <allheaders.h>
#include <stdexcept>

namespace glyphon {
namespace {

constexpr int kHalfCovered = 128;
constexpr int kQuarterCovered = 192;

} // namespace

PixPtr inkBits(Pix& gray) {
    if (pixGetDepth(&gray) != 8 || pixGetColormap(&gray))
        throw std::invalid_argument("inkBits needs an 8-bit gray image");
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
