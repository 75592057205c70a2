#include "ocr/TextLayer.h"

#include "ocr/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace glyphon {
namespace {

// The glyphless font: every glyph advances half an em.
constexpr double kGlyphWidthEm = 0.5;
// The smallest horizontal scaling written: with one decimal, a smaller one
// would lose too much of the width.
constexpr double kMinHorizontalScaling = 10;
constexpr double kLargestReal = 32767;
constexpr int kMostDecimals = 5;
constexpr double kLargestPagePt = 14400;

// The font size and horizontal scaling (percent) that make `units` glyphs
// `width` points wide: the line's font size when the scaling stays within
// its limits; otherwise the font grows or shrinks to make up the rest.
struct Stretch {
    double fontSize;
    double scaling;
};
Stretch stretchOver(double width, int units, double lineFontSize) {
    const double wanted = 100.0 * width / (units * kGlyphWidthEm * lineFontSize);
    const double scaling = std::clamp(wanted, kMinHorizontalScaling, kMaxHorizontalScaling);
    return {lineFontSize * wanted / scaling, scaling};
}

double shrinkToLargestPage(const PageGeometry& page) {
    const double width = page.widthPx * 72.0 / page.xDpi;
    const double height = page.heightPx * 72.0 / page.yDpi;
    const double larger = std::max(width, height);
    return larger > kLargestPagePt ? kLargestPagePt / larger : 1.0;
}

void appendUnit(std::string& hex, unsigned unit) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unit & 0xFFFF);
    hex += text;
}

// A baseline that tilts by less than about two points over the line is
// drawn level: viewers select level text more reliably.
void levelSmallTilt(const PageGeometry& page, RecognizedLine& line) {
    double rise = std::abs(line.baseY2 - line.baseY1) * 72.0 / page.yDpi;
    double run = std::abs(line.baseX2 - line.baseX1) * 72.0 / page.xDpi;
    if (rise < 2 && run > 2)
        line.baseY1 = line.baseY2 = (line.baseY1 + line.baseY2) / 2;
}

// Kept on the page: a short, steep baseline carried to a word far from it
// would otherwise leave the page by any distance.
double baselineYAt(const PageGeometry& page, const RecognizedLine& line, double x) {
    if (line.baseX2 == line.baseX1)
        return line.baseY1;
    const double y = line.baseY1 + (line.baseY2 - line.baseY1) * (x - line.baseX1) /
                                       static_cast<double>(line.baseX2 - line.baseX1);
    return std::clamp(y, 0.0, static_cast<double>(page.heightPx));
}

} // namespace

double PageGeometry::pointsPerPixelX() const {
    return 72.0 / xDpi * shrinkToLargestPage(*this);
}
double PageGeometry::pointsPerPixelY() const {
    return 72.0 / yDpi * shrinkToLargestPage(*this);
}

std::string pdfNumber(double value, int decimals) {
    decimals = std::clamp(decimals, 0, kMostDecimals);
    if (std::isnan(value))
        value = 0;
    value = std::clamp(value, -kLargestReal, kLargestReal);
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0"
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << rounded;
    std::string text = out.str();
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string utf16HexOf(const std::string& utf8, int& units) {
    std::string hex;
    units = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        if (!nextCodePoint(utf8, i, cp))
            continue;
        if (cp < 0x10000) {
            appendUnit(hex, static_cast<unsigned>(cp));
            units += 1;
        } else {
            unsigned v = static_cast<unsigned>(cp) - 0x10000;
            appendUnit(hex, 0xD800 + (v >> 10));
            appendUnit(hex, 0xDC00 + (v & 0x3FF));
            units += 2;
        }
    }
    return hex;
}

std::string pageContent(const PageGeometry& page, const PageText& text,
                        const std::string& imageName, const std::string& fontName) {
    const double widthPt = page.widthPt(), heightPt = page.heightPt();
    const double toPtX = page.pointsPerPixelX(), toPtY = page.pointsPerPixelY();
    std::string out;
    out += "q " + pdfNumber(widthPt) + " 0 0 " + pdfNumber(heightPt) + " 0 0 cm /" + imageName +
           " Do Q\n";
    if (text.lines.empty())
        return out;

    const auto fontOperator = [&](double size) {
        return "/" + fontName + " " + pdfNumber(size) + " Tf";
    };
    out += "BT\n3 Tr\n";
    for (RecognizedLine line : text.lines) {
        levelSmallTilt(page, line);
        const double theta = std::atan2(static_cast<double>(line.baseY1 - line.baseY2) * toPtY,
                                        static_cast<double>(line.baseX2 - line.baseX1) * toPtX);
        const double cosT = std::cos(theta), sinT = std::sin(theta);
        const double lineFontSize = std::max(1.0, (line.box.bottom - line.box.top) * toPtY);
        std::string font = fontOperator(lineFontSize);
        out += font + "\n";
        // The first word is placed absolutely, the next ones relative to the
        // word before (in the turned frame of the line): shorter, and the
        // text layer is a good part of a 1-bit page's bytes.
        bool placed = false;
        double lastX = 0, lastY = 0;
        for (size_t k = 0; k < line.words.size(); ++k) {
            const RecognizedWord& word = line.words[k];
            int units = 0;
            std::string hex = utf16HexOf(word.text, units);
            double wordWidth = (word.box.right - word.box.left) * toPtX;
            if (units == 0 || wordWidth <= 0)
                continue;
            double x = word.box.left * toPtX;
            double y = heightPt - baselineYAt(page, line, word.box.left) * toPtY;
            if (!placed) {
                out += pdfNumber(cosT) + " " + pdfNumber(sinT) + " " + pdfNumber(-sinT) + " " +
                       pdfNumber(cosT) + " " + pdfNumber(x, 2) + " " + pdfNumber(y, 2) + " Tm ";
                placed = true;
            } else {
                double dx = x - lastX, dy = y - lastY;
                out += pdfNumber(dx * cosT + dy * sinT, 2) + " " +
                       pdfNumber(dy * cosT - dx * sinT, 2) + " Td ";
            }
            lastX = x;
            lastY = y;
            const Stretch stretch = stretchOver(wordWidth, units, lineFontSize);
            const std::string wordFont = fontOperator(stretch.fontSize);
            if (wordFont != font) {
                font = wordFont;
                out += font + " ";
            }
            out += pdfNumber(stretch.scaling, 1) + " Tz<" + hex + ">Tj";
            if (k + 1 < line.words.size()) {
                double gap = (line.words[k + 1].box.left - word.box.right) * toPtX;
                if (gap > 0) {
                    // The next word is placed on its own: the space only has
                    // to lie between the two, its width need not be exact.
                    const double scaling =
                        std::clamp(100.0 * gap / (stretch.fontSize * kGlyphWidthEm),
                                   kMinHorizontalScaling, kMaxHorizontalScaling);
                    out += " " + pdfNumber(scaling, 1) + " Tz<0020>Tj";
                }
            }
            out += "\n";
        }
    }
    out += "ET\n";
    return out;
}

} // namespace glyphon
