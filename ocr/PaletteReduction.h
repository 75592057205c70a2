#pragma once
// A drawn page (text, rules, a coloured logo) has few colours: its own and
// the blends that anti-aliasing puts at their edges. As an indexed image it
// takes a byte per pixel or less instead of three, and compresses far
// better. Colours beyond a palette's 256 are folded into a near colour of
// the palette, never further off than a scanner's noise; a page that cannot
// be held so (a photograph, a gradient) has no palette.
#include "ocr/Leptonica.h"

#include <cstdint>
#include <optional>
#include <string>

namespace glyphon {

struct IndexedImage {
    int width = 0;
    int height = 0;
    int bitsPerIndex = 8;    // 1, 2, 4 or 8: the fewest that hold the palette
    std::string palette;     // red, green, blue for each index
    std::string rows;        // indices, each row starting on a byte
    int maxChannelError = 0; // the largest change any pixel took
};

// A colour that no pixel changes by more than `tolerance` in red, green or
// blue turns into a palette of at most 256 colours. Only for 32-bit images.
std::optional<IndexedImage> reduceToPalette(Pix& pix, int tolerance);

} // namespace glyphon
