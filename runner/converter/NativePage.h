#pragma once
// A page that is nothing but one image filling it, upright (a scanner's
// page), kept with the image's own pixels at the image's own resolution:
// a CCITT Group 4 stream and a baseline JPEG stream as they are, a Group 3
// stream coded again as Group 4 from its colour changes, any other 1-bit
// coding (JBIG2, Flate, ...) losslessly as Group 4, and any other image
// (JPEG 2000, Flate, a JPEG the TIFF cannot carry as it is) decoded and
// stored losslessly as RGB.
#include <optional>

#include "MuPdf.h"
#include "PageEncoder.h"
#include "StoredPage.h"

// `image` is what the page draws; `resolution` the image's pixels per inch
// on the page. A mask must be one painted black. Nothing when the page must
// be drawn after all (an image with a soft mask or a colour key, a mask,
// data MuPDF cannot decode). Throws MuError, TiffError.
std::optional<StoredPage> KeepNativeImage(fz_context* ctx, fz_image* image, Resolution resolution,
                                          const StripSink& sink);
