#include "ocr/TextLayer.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

using namespace glyphon;

TEST(TextLayerTest, NumbersUseThePointWhateverTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(pdfNumber(1234.5678), "1234.568");
    EXPECT_EQ(pdfNumber(-0.0001), "0");
    EXPECT_EQ(pdfNumber(12), "12");
    EXPECT_EQ(pdfNumber(1e-7), "0");
    EXPECT_EQ(pdfNumber(100, 1), "100");
    EXPECT_EQ(pdfNumber(99.96, 1), "100");
    EXPECT_EQ(pdfNumber(2.345, 0), "2");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(TextLayerTest, NumbersStayWithinWhatPdfAAllows) {
    EXPECT_EQ(pdfNumber(73366.7, 1), "32767");
    EXPECT_EQ(pdfNumber(-1e300), "-32767");
    EXPECT_EQ(pdfNumber(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(pdfNumber(1.23456789, 8), "1.23457");
}

// Pages that ask for numbers beyond the PDF/A limits unless the text layer
// keeps them in: every number of the content must be a real within +-32767
// with at most five decimals.
TEST(TextLayerTest, NoPageMakesTheContentLeaveTheLimits) {
    struct Case {
        const char* what;
        PageGeometry page;
        RecognizedLine line;
    };
    const auto line = [](TextBox box, int baseY1, int baseY2, std::vector<RecognizedWord> words) {
        RecognizedLine l;
        l.box = box;
        l.baseX1 = box.left;
        l.baseX2 = box.right;
        l.baseY1 = baseY1;
        l.baseY2 = baseY2;
        l.words = std::move(words);
        return l;
    };
    RecognizedLine steep = line({0, 0, 3000, 3000}, 500, 2500, {{"far", {2900, 0, 3000, 60}}});
    steep.baseX2 = 1; // a baseline one pixel long, carried 3000 pixels on
    const Case cases[] = {
        {"a rule as one letter on a 1 pt line",
         {2550, 3300, 300, 300},
         line({50, 100, 2500, 102}, 102, 102, {{"_", {50, 100, 2500, 102}}})},
        {"a gap of a page's width",
         {2550, 3300, 300, 300},
         line({0, 100, 2550, 102}, 102, 102,
              {{"a", {0, 100, 2, 102}}, {"b", {2548, 100, 2550, 102}}})},
        {"a page of 120000 pixels at 20 DPI",
         {120000, 120000, 20, 20},
         line({100, 110000, 119900, 110050}, 110050, 110050,
              {{"x", {100, 110000, 119900, 110050}}})},
        {"a steep baseline carried far", {3000, 3000, 300, 300}, steep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageText text;
        text.lines = {c.line};
        std::istringstream content(pageContent(c.page, text, "Im0", "F1"));
        std::string token;
        int numbers = 0;
        while (content >> token) {
            double value = 0;
            const char* end = token.data() + token.size();
            const auto read = std::from_chars(token.data(), end, value);
            if (read.ec != std::errc() || read.ptr != end)
                continue;
            ++numbers;
            EXPECT_LE(std::abs(value), 32767) << token;
            const size_t point = token.find('.');
            EXPECT_TRUE(point == std::string::npos || token.size() - point - 1 <= 5) << token;
        }
        EXPECT_GT(numbers, 10);
    }
}

TEST(TextLayerTest, CharacterCodesAreUtf16Units) {
    int units = 0;
    EXPECT_EQ(utf16HexOf("A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", units), "004100E420ACD83DDE00");
    EXPECT_EQ(units, 5);
    EXPECT_EQ(utf16HexOf("a\xFF"
                         "b\xC3",
                         units),
              "00610062"); // broken bytes dropped
    EXPECT_EQ(units, 2);
}

TEST(TextLayerTest, WordIsStretchedOverItsBoxOnTheBaseline) {
    // 300 DPI: 100 px = 24 pt. A line 50 px high gives a 12 pt font whose
    // glyphs are 6 pt wide; four letters over 24 pt need no stretching.
    PageGeometry page{1200, 600, 300, 300};
    PageText text;
    RecognizedLine line;
    line.box = {100, 100, 400, 150};
    line.baseX1 = 100;
    line.baseX2 = 400;
    line.baseY1 = line.baseY2 = 140;
    line.words = {{"Word", {100, 100, 200, 150}}, {"xy", {250, 110, 300, 140}}};
    text.lines = {line};
    std::string content = pageContent(page, text, "Im0", "F1");

    EXPECT_EQ(content.rfind("q 288 0 0 144 0 0 cm /Im0 Do Q\nBT\n3 Tr\n/F1 12 Tf\n", 0), 0u)
        << content;
    // Word: x = 24 pt, baseline 140 px from the top = 144 - 33.6 pt.
    EXPECT_NE(content.find("1 0 0 1 24 110.4 Tm 100 Tz<0057006F00720064>Tj"), std::string::npos)
        << content;
    // The 50 px gap (12 pt) is filled by one space of 6 pt stretched twice.
    EXPECT_NE(content.find(" 200 Tz<0020>Tj"), std::string::npos) << content;
    // xy: 36 pt further on the same baseline, 12 pt over two 6 pt glyphs.
    EXPECT_NE(content.find("\n36 0 Td 100 Tz<00780079>Tj\n"), std::string::npos) << content;
    EXPECT_EQ(content.substr(content.size() - 3), "ET\n");
}

TEST(TextLayerTest, TiltedLineTurnsItsWords) {
    PageGeometry page{1200, 600, 300, 300};
    PageText text;
    RecognizedLine line;
    line.box = {0, 0, 1000, 150};
    line.baseX1 = 0;
    line.baseY1 = 150;
    line.baseX2 = 1000;
    line.baseY2 = 50; // rising to the right by about 5.7 degrees
    line.words = {{"up", {0, 50, 1000, 150}}};
    text.lines = {line};
    std::string content = pageContent(page, text, "Im0", "F1");
    EXPECT_NE(content.find("0.995 0.1 -0.1 0.995 0 108 Tm"), std::string::npos) << content;
}

TEST(TextLayerTest, PageWithoutTextIsTheImageAlone) {
    EXPECT_EQ(pageContent({600, 300, 150, 150}, {}, "Im0", "F1"),
              "q 288 0 0 144 0 0 cm /Im0 Do Q\n");
}
