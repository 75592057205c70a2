#pragma once
// Which way up Latin text stands, told by the letters that reach above the
// line (b, d, h, k, l) outnumbering those that reach below it (g, p, q, y):
// Leptonica counts both with morphology on the 1-bit page, as it stands
// and turned a quarter, in a few milliseconds, where the text engine's
// detection classifies letter after letter for a tenth of the time of
// recognising the page. It answers only when the page leaves no doubt;
// otherwise the engine's detection decides.
#include <optional>
#include <string>

struct Pix;

namespace glyphon {

// Whether the test can be trusted for text in `languages` ("deu+eng"): the
// counts hold for Latin script only; Cyrillic, Greek and the rest have
// their own share of letters above and below the line, so a page in them
// could be taken as upside down.
bool ascenderTestFits(const std::string& languages);

// Quarter turns clockwise (0 to 3) that bring the text of `bw` (1-bit, 150
// to 300 DPI) upright, or nothing when the counts are too few or too close.
std::optional<int> ascenderOrientation(Pix& bw);

} // namespace glyphon
