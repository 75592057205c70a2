#pragma once
// The black pixels of a 1-bit image, decoded straight from its coded data
// with MuPDF's own filters (CCITT fax, Flate, JBIG2, plain samples, ...), 8
// pixels a byte. Drawing the image would first spread it to a byte a pixel
// and then threshold it back; for an image drawn one sample a pixel, both
// give the same pixels, since the samples are read, padded and turned around
// as MuPDF's image loader does.
#include <optional>

#include "BilevelImage.h"
#include "MuPdf.h"

// `image` is 1-bit gray or an image mask painted black. Nothing when the
// image holds no coded data MuPDF can stream, has a Decode array other than
// [0 1] or [1 0], or its data cannot be read; the caller then draws.
std::optional<BilevelImage> DecodeBilevel(fz_context* ctx, fz_image* image);
