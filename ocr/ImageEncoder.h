#pragma once
// Turns a page image into the compressed bytes of a PDF image XObject:
// 1-bit pages as CCITT G4, gray and colour pages as Flate or JPEG, whichever
// is smaller (a page of clean rendered text is often smaller lossless). A
// colour page whose pixels are all gray is stored as gray, and a colour page
// of few colours (a drawn page) as an indexed image (see PaletteReduction.h).
// Thread-safe for different images.
#include "ocr/Leptonica.h"

#include <string>

namespace glyphon {

struct EncodedImage {
    enum class Filter { CcittG4, Flate, Dct };
    Filter filter = Filter::Flate;
    int width = 0;
    int height = 0;
    int components = 1;       // 1 gray or palette index, 3 RGB
    int bitsPerComponent = 8; // 1 for CCITT
    bool blackIs1 = false;    // CCITT data with 1 meaning black
    int pngPredictor = 0;     // Flate data with PNG predictors (Columns = width)
    // Indexed: per index red, green and blue (paletteComponents 3) or gray
    // (1); empty: no palette.
    int paletteComponents = 3;
    std::string palette;
    std::string data;
};

// True when every pixel of a 32-bit image has red, green and blue within
// `tolerance` of each other.
bool isGrayContent(const Pix& pix, int tolerance);

// The image to recognise and to store: a gray copy of a gray-content colour
// image, otherwise a clone (shared pixels) of the page.
PixPtr prepareForStorage(Pix& pix);

// Compresses a 1-bit, 8-bit gray or 32-bit colour image. A page the
// converter drew (`drawn`, see DrawnPageMark.h) has no scanner's pixels to
// keep: its anti-aliased edges may fold within the noise, and a page of
// black ink on white paper is stored as 1-bit. Any other page keeps every
// pixel, unless JPEG is smaller. Throws std::runtime_error when Leptonica
// cannot.
EncodedImage encodeImage(Pix& pix, int jpegQuality, bool drawn = false);

} // namespace glyphon
