#pragma once
// A drawn page of black ink on white paper as 1-bit, the way a scanner's
// bilevel mode or a printer draws it: a pixel at least half covered by ink
// is black. A line thinner than a pixel, which anti-aliasing leaves as a
// trail of light gray, stays: a pixel darker than both its neighbours across
// (or both above and below) and at least a quarter covered is black too.
#include "ocr/Leptonica.h"

namespace glyphon {

// `gray`: 8 bits, 0 black. The result has the image's size and resolution,
// 1 meaning black.
PixPtr inkBits(Pix& gray);

} // namespace glyphon
