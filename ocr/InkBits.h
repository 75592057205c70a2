#pragma once
// A drawn page of black ink on white paper as 1-bit, the way a scanner's
// bilevel mode or a printer draws it: a pixel at least half covered by ink
// is black. A line thinner than a pixel, which anti-aliasing leaves as a
// trail of light gray, stays: a pixel darker than both its neighbours across
// (or both above and below) and at least a quarter covered is black too.
#include "ocr/Leptonica.h"

namespace glyphon {

// True when the shades of `gray` between black and white (beyond
// `tolerance` of either) are all edges of ink on paper: each has, among its
// eight neighbours, one darker and one lighter than middle gray. A
// photograph or a shaded drawing is shades beside shades, and a page with
// more than one such pixel in 2,000 is not ink on paper.
bool onlyEdgesOfInk(Pix& gray, int tolerance);

// `gray`: 8 bits, 0 black. The result has the image's size and resolution,
// 1 meaning black.
PixPtr inkBits(Pix& gray);

} // namespace glyphon
