#pragma once
// The recognised text of one page in reading order, in pixel coordinates
// of the page image (origin at the top left).
#include <string>
#include <vector>

namespace glyphon {

struct TextBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct RecognizedWord {
    std::string text; // UTF-8
    TextBox box;
};

struct RecognizedLine {
    TextBox box;
    // The line's baseline from its left to its right end.
    int baseX1 = 0, baseY1 = 0, baseX2 = 0, baseY2 = 0;
    std::vector<RecognizedWord> words;
};

struct PageText {
    std::vector<RecognizedLine> lines;
};

} // namespace glyphon
