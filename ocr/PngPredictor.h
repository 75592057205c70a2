#pragma once
// The samples of an 8-bit gray or 32-bit colour image as a PDF's Flate
// stream takes them: plain (gray, or red, green, blue), or with the PNG
// predictors of /Predictor 15, each row led by the number of the filter
// that leaves it the smallest differences (PNG's own rule of thumb).
#include "ocr/Leptonica.h"

#include <string>

namespace glyphon {

// Rows `top` to `top + rows - 1`, plain.
std::string samplesOf(Pix& pix, int top, int rows);
// The same rows, each filtered against the one above it (the first of the
// image against none, as a PNG starts).
std::string pngPredictedRows(Pix& pix, int top, int rows);

} // namespace glyphon
