#pragma once
// Reads the JBIG2 pages that jbig2enc and scanners write without symbols:
// an embedded stream (as a PDF holds it, no globals) of page information
// and one generic region covering the page, arithmetic-coded with template
// 0 and its nominal adaptive pixels, typical prediction on or off. jbig2dec
// (MuPDF's reader) calls a function per pixel; this reader keeps the
// context in registers and was the difference between matching
// Ghostscript's speed (which reads with jbig2dec too) and beating it.
// Strict by design: any other segment, field or coding, and data that ends
// before the region does, is refused, so that the caller leaves the stream
// to MuPDF, whose reading is what the page shows.
// Thread-safe: no state is shared between calls.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "BilevelImage.h"

// The page's pixels, 1 = black as JBIG2 codes them; nothing when refused.
std::optional<BilevelImage> DecodeJbig2Generic(const uint8_t* data, size_t size, int width,
                                               int height);
