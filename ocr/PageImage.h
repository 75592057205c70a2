#pragma once
#include "ocr/ImageEncoder.h"
#include "ocr/Leptonica.h"
#include "shared/PageOrigin.h"

#include <optional>

namespace glyphon {

// One page of the source: 1-bit (1 = black), 8-bit gray or 32-bit RGB
// pixels, and the resolution at which they were rendered.
struct PageImage {
    PixPtr pix;
    double xDpi = 300;
    double yDpi = 300;
    // The page's coded data as the PDF can take it unchanged (a CCITT Group
    // 4 or a baseline JPEG stream), when the TIFF holds it so.
    std::optional<EncodedImage> original;
    // Where the converter says the page comes from (see PageOrigin.h).
    PageOrigin origin = PageOrigin::Image;
};

} // namespace glyphon
