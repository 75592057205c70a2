#pragma once
// The page content: the page image filling the page, and over it every
// recognised word in invisible ink (text render mode 3) on the word's place
// in the image, so that search highlights and copy-and-paste work.
//
// Each word starts at its left edge on its line's baseline (turned with the
// line) and is stretched horizontally to the width of its box; the font is
// a glyphless one whose every glyph is half an em wide, with character
// codes that are the UTF-16 code units of the text. Between the words of a
// line a space glyph fills the gap, so that text extraction keeps words
// apart. Numbers are written in the C locale.
#include "ocr/PageText.h"

#include <string>

namespace glyphon {

struct PageGeometry {
    int widthPx = 0;
    int heightPx = 0;
    double xDpi = 300;
    double yDpi = 300;
    double widthPt() const { return widthPx * 72.0 / xDpi; }
    double heightPt() const { return heightPx * 72.0 / yDpi; }
};

// Content stream operators; `imageName` and `fontName` are resource names
// without the slash.
std::string pageContent(const PageGeometry& page, const PageText& text,
                        const std::string& imageName, const std::string& fontName);

// A number as PDF content expects it: '.' as decimal point, at most
// `decimals` decimals, no exponent.
std::string pdfNumber(double value, int decimals = 3);

// The UTF-16BE code units of a UTF-8 text as upper-case hex digits, four
// per unit; invalid sequences are dropped. `units` receives their count.
std::string utf16HexOf(const std::string& utf8, int& units);

} // namespace glyphon
