// Blank-page removal: a page goes when the colour that covers less of it
// after a threshold to black and white covers no more than the tolerance.
#include <gtest/gtest.h>

#include "ConverterFixture.h"

namespace {

// Seven 72-point pages (300 x 300 pixels): two with content, told apart by
// their width, between white, black and nearly white ones; the last three
// in a row are blank.
std::string MixedPdf() {
    PdfBuilder pdf;
    const int whiteBits =
        pdf.addStream(PdfBuilder::imageDict(8, 8, 1, "/DeviceGray"), std::string(8, '\xFF'));
    pdf.addPage(72, 72, "0 g 10 10 20 20 re f");      // content, 300 wide
    pdf.addPage(72, 72, "");                          // white
    pdf.addPage(72, 72, "0 g 36 36 0.72 0.72 re f");  // 3 x 3 black pixels
    pdf.addPage(79.2, 72, "0 g 10 10 20 20 re f");    // content, 330 wide
    pdf.addPage(72, 72, "0 0 0 rg 0 0 72 72 re f");   // black
    pdf.addPage(72, 72, "q 72 0 0 72 0 0 cm /I Do Q", // white, 1-bit
                "<< /XObject << /I " + PdfBuilder::ref(whiteBits) + " >> >>");
    pdf.addPage(72, 72, ""); // white
    return pdf.finish();
}

struct BlankCase {
    const char* name;
    double tolerance;
    std::vector<uint32_t> widthsLeft;
};

void PrintTo(const BlankCase& c, std::ostream* os) {
    *os << c.name;
}

class BlankPages : public ::testing::TestWithParam<BlankCase>, public ConverterFixture {};

TEST_P(BlankPages, RemovesThePagesWithinTheTolerance) {
    const BlankCase& c = GetParam();
    const Converted out = convert(MixedPdf(), options(), c.tolerance);
    std::vector<uint32_t> widths;
    for (const TiffPage& page : out.pages)
        widths.push_back(page.width);
    EXPECT_EQ(widths, c.widthsLeft);
}

const std::vector<uint32_t> kAll{300, 300, 300, 330, 300, 300, 300};

INSTANTIATE_TEST_SUITE_P(Tolerances, BlankPages,
                         ::testing::Values(
                             // 0 examines nothing: not even the white pages go.
                             BlankCase{"Zero", 0.0, kAll}, BlankCase{"Negative", -0.5, kAll},
                             // The specks are 9 of 90000 pixels, 0.0001 of the page.
                             BlankCase{"JustBelowTheSpecks", 0.00009, {300, 300, 330}},
                             BlankCase{"ExactlyTheSpecks", 0.0001, {300, 330}},
                             BlankCase{"Quarter", 0.25, {}}, BlankCase{"One", 1.0, {}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

class NoPageLeft : public ::testing::Test, public ConverterFixture {};

// With every page removed, SaveTiff writes nothing and leaves an existing
// file alone, while the information file still gets its eight lines.
TEST_F(NoPageLeft, SaveTiffWritesNothingButDocInfoIsWritten) {
    TPDFToTiff converter(options());
    bool hasText = true;
    converter.PDFRenderFromFile(writePdf(MixedPdf()), hasText);
    ASSERT_EQ(converter.PageCount(), 7u);
    converter.RemoveBlankPages(1.0);
    EXPECT_EQ(converter.PageCount(), 0u);

    folder.write("old.tif", "older file");
    converter.SaveTiff(folder.path("old.tif"));
    converter.SaveTiff(folder.path("new.tif"));
    EXPECT_EQ(folder.read("old.tif"), "older file");
    EXPECT_FALSE(folder.exists("new.tif"));

    converter.SaveDocInfo(folder.path("info.DAT"));
    const std::string info = folder.read("info.DAT");
    EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 8);
}

} // namespace
