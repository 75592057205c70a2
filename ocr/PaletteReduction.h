#pragma once
// A drawn page (text, rules, a coloured logo) has few colours: those of its
// fills and the blends that anti-aliasing puts at their edges. As an indexed
// image it takes a byte per pixel or less instead of three, and compresses
// far better once the edge blends, a hundred shades or more, are folded into
// a few: each into a near palette colour, never further off than a
// scanner's noise. Fills keep their colour exactly. A page that a palette
// cannot hold so (a photograph, a long gradient) has none.
#include "ocr/Leptonica.h"

#include <cstdint>
#include <optional>
#include <string>

namespace glyphon {

struct IndexedImage {
    int width = 0;
    int height = 0;
    int bitsPerIndex = 8;      // 1, 2, 4 or 8: the fewest that hold the palette
    int paletteComponents = 3; // 3: red, green, blue for each index; 1: gray
    std::string palette;
    std::string rows;        // indices, each row starting on a byte
    int maxChannelError = 0; // the largest change any pixel took
    // Every fill is black or white (within the tolerance): ink on paper,
    // the rest is their edges.
    bool inkOnPaper = false;
};

// A colour or gray image that no pixel changes by more than `tolerance` in
// red, green or blue (or gray) turns into a palette of at most 256 colours
// (grays). Only for 32-bit and 8-bit images without a colour map.
std::optional<IndexedImage> reduceToPalette(Pix& pix, int tolerance);

} // namespace glyphon
