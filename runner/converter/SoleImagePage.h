#pragma once
// A page that is nothing but one 1-bit image drawn one sample a pixel (see
// PageProbe and the renderer), taken from the image without drawing: the
// same pixels, at a fraction of the cost. A Group 4 stream is kept as it
// is; a Group 3 stream is read as colour changes and coded again as Group 4
// without making pixels; any other coding (Flate, plain samples, JBIG2,
// ...) is decoded to bits with MuPDF's filters and coded with our coder.
#include <optional>

#include "MuPdf.h"
#include "PageEncoder.h"
#include "StoredPage.h"

// `image` is plain 1-bit gray or a mask painted black. Nothing when the
// image must be drawn after all. Throws MuError, TiffError.
std::optional<StoredPage> TakeSoleImage(fz_context* ctx, fz_image* image, Resolution resolution,
                                        const StripSink& sink);
