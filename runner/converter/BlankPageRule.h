#pragma once
// When a page counts as blank: after a threshold to black and white, the
// colour that covers less of the page (black or white, whichever) covers no
// more than `tolerance` of its pixels. A negative tolerance finds no page
// blank, 1 or more finds every page blank. (A tolerance of exactly 0 would
// find pure white and pure black pages blank; the converter does not ask.)
#include <cstdint>

bool IsBlankPage(uint64_t blackPixels, uint64_t pixels, double tolerance);
