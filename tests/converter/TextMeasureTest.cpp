// Whether a PDF counts as carrying text: average characters per page, in
// UTF-16 code units, rounded half to even, strictly above 500.
#include <gtest/gtest.h>

#include "ConverterFixture.h"
#include "runner/converter/TextMeasure.h"

namespace {

struct TextCase {
    const char* name;
    // One entry per page, so the vector's size is also the number the total is divided by.
    std::vector<int> charactersPerPage;
    bool hasText;
};

// GoogleTest finds this by argument lookup and shows the name in failure messages instead of the
// struct's raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class HasText : public ::testing::TestWithParam<TextCase>, public ConverterFixture {};

// Builds one page per count and runs the whole conversion, so both the counting of characters and
// the threshold are covered.
TEST_P(HasText, IsSetFromTheAverageTextPerPage) {
    PdfBuilder pdf;
    for (int count : GetParam().charactersPerPage)
        pdf.addPage(72, 72, TextContent(count), kFontResources);
    TPDFToTiff converter(options());
    bool hasText = !GetParam().hasText; // must be overwritten
    ASSERT_TRUE(converter.PDFRenderFromFile(writePdf(pdf.finish()), hasText));
    EXPECT_EQ(hasText, GetParam().hasText);
}

// The pair {500, 501} averages 500.5, rounds to 500 and is not above the limit; {501, 502}
// averages 501.5 and rounds to 502. {1002, 0} averages 501, which shows that empty pages count in
// the divisor. The case names become parts of test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Averages, HasText,
                         ::testing::Values(TextCase{"Exactly500", {500, 500}, false},
                                           TextCase{"Exactly501", {501}, true},
                                           TextCase{"HalfRoundsDownToEven500", {500, 501}, false},
                                           TextCase{"HalfRoundsUpToEven502", {501, 502}, true},
                                           TextCase{"OnePageOfTextAmongEmptyOnes", {1002, 0}, true},
                                           TextCase{"NoTextAtAll", {0, 0, 0}, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

class TextUnits : public ::testing::Test, public ConverterFixture {};

// Characters beyond the Basic Multilingual Plane count twice, as in UTF-16:
// 251 of them are 502 units, text; counted as characters they would not be.
TEST_F(TextUnits, CountsCharactersOutsideTheBasicPlaneTwice) {
    PdfBuilder pdf;
    // A Type 3 font whose glyph "A" maps through ToUnicode to U+1D11E.
    const int cmap = pdf.addStream(
        "", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
            "1 begincodespacerange <00> <FF> endcodespacerange "
            "1 beginbfchar <41> <D834DD1E> endbfchar endcmap "
            "CMapName currentdict /CMap defineresource pop end end");
    // The glyph only has to be drawable; what is counted comes from the ToUnicode map, where code
    // 0x41, the "A" of the strings below, stands for one surrogate pair.
    const int glyph = pdf.addStream("", "1000 0 0 0 750 750 d1 0 0 750 750 re f");
    const std::string font = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] "
                             "/FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /g " +
                             PdfBuilder::ref(glyph) +
                             " >> /Encoding << /Type /Encoding /Differences [65 /g] >> "
                             "/FirstChar 65 /LastChar 65 /Widths [1000] /ToUnicode " +
                             PdfBuilder::ref(cmap) + " >>";
    // Five lines of 50 characters and a last single one make 251, or 502 code units on the only
    // page.
    std::string content = "BT /T3 1 Tf 1 70 Td 1.2 TL\n";
    for (int line = 0; line < 5; ++line)
        content += "(" + std::string(50, 'A') + ") Tj T*\n";
    content += "(A) Tj ET";
    pdf.addPage(72, 72, content, "<< /Font << /T3 " + font + " >> >>");

    TPDFToTiff converter(options());
    // Starts as false, so only the conversion can make the check below pass.
    bool hasText = false;
    converter.PDFRenderFromFile(writePdf(pdf.finish()), hasText);
    EXPECT_TRUE(hasText);
}

// 1001 / 2 = 500.5 must go down and 1003 / 2 = 501.5 must go up, so neither plain truncation nor
// rounding half up passes both. The other two divide exactly.
TEST(AverageTextPerPage, RoundsHalfToEven) {
    EXPECT_EQ(AverageTextPerPage(1001, 2), 500);
    EXPECT_EQ(AverageTextPerPage(1003, 2), 502);
    EXPECT_EQ(AverageTextPerPage(1002, 2), 501);
    EXPECT_EQ(AverageTextPerPage(0, 3), 0);
}

} // namespace
