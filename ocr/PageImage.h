#pragma once
#include "ocr/Leptonica.h"

namespace glyphon {

// One page of the source: 1-bit (1 = black), 8-bit gray or 32-bit RGB
// pixels, and the resolution at which they were rendered.
struct PageImage {
    PixPtr pix;
    double xDpi = 300;
    double yDpi = 300;
};

} // namespace glyphon
