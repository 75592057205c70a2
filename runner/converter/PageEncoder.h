#pragma once
// Codes a rendered page as the TIFF strips it will have in the final file:
// CCITT Group 4 for 1-bit pages (our own, see FaxEncoder.h), LZW for RGB
// pages (our own, see LzwEncoder.h); a baseline JPEG stream is kept as one
// strip, as it is. Each page is coded once,
// on the thread that rendered it; the TIFF writer later copies the strips.
// Thread-safe: every call uses its own libtiff handle.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "BilevelImage.h"
#include "StoredPage.h"

class Tiff;

// Sets the tags that describe how a stored page's strips are coded (size,
// depth, colour, compression, strip rows), the same in the coder's scratch
// TIFF and in the final file, so that copied strips match their directory.
void SetStripLayout(Tiff& tiff, const StoredPage& page);

// Takes one coded strip away (into the page store) and says where it went.
using StripSink = std::function<StripRef(const uint8_t* data, size_t size)>;

// Throws TiffError.
StoredPage EncodeBilevel(const BilevelImage& image, Resolution resolution, const StripSink& sink);
// `rgb`: 3 bytes a pixel, `stride` bytes a row. Throws TiffError.
StoredPage EncodeRgb(const uint8_t* rgb, int width, int height, ptrdiff_t stride,
                     Resolution resolution, const StripSink& sink);

// The pixels of the black runs of a CCITT Group 4 stream of `width` x
// `height`, when libtiff decodes it without complaint; nothing when it does
// not, so that such a stream is never copied into a TIFF.
std::optional<uint64_t> CheckG4(const uint8_t* data, size_t size, int width, int height);
// Stores a Group 4 stream that CheckG4 accepted, as it is; `minIsBlack`
// when its black runs show white, which the page's photometric
// interpretation then says.
StoredPage StoreG4(const uint8_t* data, size_t size, int width, int height, uint64_t blackRuns,
                   bool minIsBlack, Resolution resolution, const StripSink& sink);
// Stores a baseline JPEG stream as it is, one strip of `width` x `height`
// samples coded as `layout` says; `blackPixels` as the decoded image has.
StoredPage StoreJpeg(const uint8_t* data, size_t size, int width, int height,
                     const JpegLayout& layout, uint64_t blackPixels, Resolution resolution,
                     const StripSink& sink);
