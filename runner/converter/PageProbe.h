#pragma once
// What a page draws, found by replaying its display list without drawing:
// the largest depth of its images, which chooses between a 1-bit and a colour
// page, and whether the page is nothing but one image (ignoring invisible
// text), which may let the renderer take the image as it is.
#include "MuPdf.h"

struct PageProbe {
    // Largest bits per pixel (bits per component times components; an image
    // mask counts as 1) of the images the page draws; 0 when it draws none.
    int maxBitsPerPixel = 0;
    // Set when the page draws exactly this one image, opaque (an image mask
    // painted black), and nothing else that shows; `imageCtm` maps the
    // image's unit square to pixels.
    MuImage soleImage;
    fz_matrix imageCtm = fz_identity;
};

// Replays `list` through `ctm`. Throws MuError.
PageProbe ProbePage(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_cookie* cookie);
