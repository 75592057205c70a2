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

// How much of a page's pixels its stored image may give up.
enum class Storage {
    // Every pixel as it is: CCITT G4, an exact palette, or Flate.
    Lossless,
    // The smaller of those and a JPEG at the quality given.
    LosslessOrJpeg,
    // A page the converter drew (see PageOrigin.h): no scanner's pixels to
    // keep, so its anti-aliased edges may fold within the noise, a page of
    // black ink on white paper becomes 1-bit, and JPEG is taken where it is
    // smaller.
    Drawn,
};

// The image to recognise and to store: a gray copy of a gray-content colour
// image (channels within a scanner's noise of each other; exactly equal for
// Lossless), otherwise a clone (shared pixels) of the page.
PixPtr prepareForStorage(Pix& pix, Storage storage);

// Compresses a 1-bit, 8-bit gray or 32-bit colour image. Throws
// std::runtime_error when Leptonica cannot.
EncodedImage encodeImage(Pix& pix, int jpegQuality, Storage storage = Storage::LosslessOrJpeg);

} // namespace glyphon
