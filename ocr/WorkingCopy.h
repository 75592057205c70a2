#pragma once
// The page as the text engine reads it best: a copy at about 300 DPI of a
// page kept at the scanner's own resolution (a 600 DPI 1-bit scan, a
// 200 DPI colour scan, a 2400 DPI photograph), and the recognised text
// carried back onto the page's own pixels. Pages near 300 DPI are read as
// they are. Thread-safe for different images.
#include "ocr/Leptonica.h"
#include "ocr/PageText.h"

namespace glyphon {

// The resolution the engine is given pages at.
constexpr double kWorkingDpi = 300;

struct WorkingCopy {
    PixPtr pix;      // a clone of the page when it is read as it is
    double xDpi = 0; // of the copy
    double yDpi = 0;
    bool scaled = false;
};

// Enlarged at most 4 times and to at most 60 million pixels; 1-bit pages
// become gray, so that a reduced page keeps its strokes smooth. Throws
// std::bad_alloc when Leptonica cannot make the copy.
WorkingCopy workingCopy(Pix& page, double xDpi, double yDpi);

// Moves text found on an image onto one `xFactor` times as wide and
// `yFactor` times as tall.
void scaleText(PageText& text, double xFactor, double yFactor);

} // namespace glyphon
