#include "ocr/TextLayer.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace glyphon {
namespace {

// The glyphless font: every glyph advances half an em.
constexpr double kGlyphWidthEm = 0.5;

bool decodeUtf8(const std::string& s, size_t& i, char32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xE  ? 2
                : (c >> 3) == 0x1E ? 3
                                   : -1;
    if (extra < 0 || s.size() - i - 1 < static_cast<size_t>(extra)) {
        ++i;
        return false;
    }
    cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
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

double baselineYAt(const RecognizedLine& line, double x) {
    if (line.baseX2 == line.baseX1)
        return line.baseY1;
    return line.baseY1 + (line.baseY2 - line.baseY1) * (x - line.baseX1) /
                             static_cast<double>(line.baseX2 - line.baseX1);
}

} // namespace

std::string pdfNumber(double value, int decimals) {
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
        if (!decodeUtf8(utf8, i, cp))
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
    const double toPtX = 72.0 / page.xDpi, toPtY = 72.0 / page.yDpi;
    std::string out;
    out += "q " + pdfNumber(widthPt) + " 0 0 " + pdfNumber(heightPt) + " 0 0 cm /" + imageName +
           " Do Q\n";
    if (text.lines.empty())
        return out;

    out += "BT\n3 Tr\n";
    for (RecognizedLine line : text.lines) {
        levelSmallTilt(page, line);
        const double theta = std::atan2(static_cast<double>(line.baseY1 - line.baseY2) * toPtY,
                                        static_cast<double>(line.baseX2 - line.baseX1) * toPtX);
        const double cosT = std::cos(theta), sinT = std::sin(theta);
        const double fontSize = std::max(1.0, (line.box.bottom - line.box.top) * toPtY);
        const double glyphWidth = fontSize * kGlyphWidthEm;
        out += "/" + fontName + " " + pdfNumber(fontSize) + " Tf\n";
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
            double y = heightPt - baselineYAt(line, word.box.left) * toPtY;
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
            out += pdfNumber(100.0 * wordWidth / (units * glyphWidth), 1) + " Tz<" + hex + ">Tj";
            if (k + 1 < line.words.size()) {
                double gap = (line.words[k + 1].box.left - word.box.right) * toPtX;
                if (gap > 0)
                    out += " " + pdfNumber(100.0 * gap / glyphWidth, 1) + " Tz<0020>Tj";
            }
            out += "\n";
        }
    }
    out += "ET\n";
    return out;
}

} // namespace glyphon
