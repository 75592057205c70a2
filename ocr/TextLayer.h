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
//
// Whatever the page shows, every number stays within what PDF/A-1 allows
// (reals within +-32767): a word that would need a stretch beyond
// kMaxHorizontalScaling, such as a rule read as one letter, gets a larger
// font instead, so that it still spans its box.
#include "ocr/PageText.h"

#include <string>

namespace glyphon {

// The largest horizontal scaling (Tz, in percent) the text layer writes.
constexpr double kMaxHorizontalScaling = 10000;

struct PageGeometry {
    int widthPx = 0;
    int heightPx = 0;
    double xDpi = 300;
    double yDpi = 300;
    // Points per pixel. A page larger than the largest page of PDF 1.4
    // (14400 points a side) is shrunk evenly to fit.
    double pointsPerPixelX() const;
    double pointsPerPixelY() const;
    double widthPt() const { return widthPx * pointsPerPixelX(); }
    double heightPt() const { return heightPx * pointsPerPixelY(); }
};

// Content stream operators; `imageName` and `fontName` are resource names
// without the slash.
std::string pageContent(const PageGeometry& page, const PageText& text,
                        const std::string& imageName, const std::string& fontName);

// A number as PDF expects it: '.' as decimal point, at most `decimals`
// decimals (and never more than five), no exponent, within +-32767 (the
// PDF/A-1 limit for reals: larger values are clamped, NaN is written as 0).
std::string pdfNumber(double value, int decimals = 3);

// The UTF-16BE code units of a UTF-8 text as upper-case hex digits, four
// per unit; invalid sequences are dropped. `units` receives their count.
std::string utf16HexOf(const std::string& utf8, int& units);

} // namespace glyphon
