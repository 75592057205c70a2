#pragma once
// One page of the page store: what the TIFF writer needs to copy it into the
// final file without coding it again, and what the blank-page rule needs.
// The coded strips themselves lie in the store's spill file.
#include <cstdint>
#include <vector>

#include "shared/PageOrigin.h"

enum class PageKind {
    Bilevel, // 1 sample of 1 bit, CCITT Group 4, black = 1 ("min is white")
             // unless `minIsBlack`
    Rgb,     // 3 samples of 8 bits, LZW
    Jpeg,    // a baseline JPEG stream as the PDF held it, in one strip
};

// Pixels per inch across and down.
struct Resolution {
    double x = 300;
    double y = 300;
};

// How a kept JPEG stream codes its samples, as its TIFF directory says it.
struct JpegLayout {
    int components = 3; // 1 gray, 3 colour
    bool ycbcr = true;  // colour coded as YCbCr (else as RGB)
    // Luma samples per chroma sample across and down (YCbCr only).
    int subsamplingX = 1;
    int subsamplingY = 1;
};

struct StripRef {
    uint64_t offset = 0; // in the spill file
    uint64_t size = 0;
};

struct StoredPage {
    PageKind kind = PageKind::Rgb;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowsPerStrip = 0;
    Resolution resolution;
    // Lower than asked for, so that the page stays within the pixel limit.
    bool resolutionCapped = false;
    JpegLayout jpeg; // Jpeg pages only
    // A 1-bit page whose coded black runs show white: a Group 4 image kept as
    // it is, whose PDF turned its samples around ("min is black").
    bool minIsBlack = false;
    std::vector<StripRef> strips;
    // Drawn from the page's content, or a scanner's image taken over (see
    // PageOrigin.h).
    PageOrigin origin = PageOrigin::Image;
    // Pixels that a threshold at middle gray makes black.
    uint64_t blackPixels = 0;

    uint64_t pixels() const { return uint64_t(width) * height; }
};
