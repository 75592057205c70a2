// Which TIFF the OCR program gets: Glyphon64 the pages as the scanner made
// them (a page that is one image at the image's own resolution), a
// configured program the pages drawn at 300 dpi as ever, unless the
// setting NativePages says otherwise.
#include "Installation.h"
#include "PdfFixtures.h"
#include "PdfObjects.h"
#include "Waiting.h"

#include <gtest/gtest.h>
#include <memory>
#include <tiffio.h>

using namespace std::chrono_literals;

namespace {

struct ProgramCase {
    const char* name;
    bool configuredProgram;
    bool nativePages;
    uint32_t width; // of the TIFF's page
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.name;
}

class TiffForTheProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(TiffForTheProgram, HasTheFormTheProgramTakes) {
    const ProgramCase& c = GetParam();
    Installation inst;
    if (c.configuredProgram) {
        const std::string folder = inst.dir.mkdir("other ocr");
        inst.installFakeOcr(folder + "/my ocr");
        inst.sql(QString("UPDATE config SET UseExOCR = 1, OcrAppPath = '%1/', "
                         "OcrAppName = 'my ocr', OcrAppParam = 'Source={Source}'")
                     .arg(QString::fromStdString(folder)));
    }
    inst.sql(QString("UPDATE config SET NativePages = %1").arg(c.nativePages ? 1 : 0));
    // One 160 x 160 pixel image on a page of 200 x 200 points: 57.6 dpi.
    inst.dir.write("in/a.pdf", ScanPdf(1));
    // The stand-in writes nothing, so the TIFF stays in the cache.
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=silent"});
    ASSERT_TRUE(WaitUntil([&] { return !inst.ocrCalls().empty(); }, 60s)) << runner->output();
    const std::string argument = inst.ocrCalls()[0].arguments.at(0);
    ASSERT_EQ(argument.rfind("Source=", 0), 0u) << argument;
    const std::string tiffPath = argument.substr(7);

    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(tiffPath.c_str(), "r"), TIFFClose);
    ASSERT_TRUE(tiff) << tiffPath;
    uint32_t width = 0;
    float xResolution = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &xResolution);
    EXPECT_EQ(width, c.width);
    if (c.width == 160) {
        EXPECT_NEAR(xResolution, 57.6, 1e-3);
    } else {
        EXPECT_FLOAT_EQ(xResolution, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, TiffForTheProgram,
                         ::testing::Values(ProgramCase{"Glyphon64", false, false, 160},
                                           ProgramCase{"ConfiguredProgram", true, false, 834},
                                           ProgramCase{"ConfiguredProgramWithNativePages", true,
                                                       true, 160}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A page too large for 300 dpi within the pixel limit (2500 x 5000 inches,
// by its /UserUnit) is drawn at what the limit allows, and the line says so.
TEST(NativePages, APageDrawnBelowTheResolutionForItsSizeIsReported) {
    Installation inst;
    inst.dir.write("in/poster.pdf",
                   SerializePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 18000 36000] "
                                 "/UserUnit 10 /Contents 4 0 R >>",
                                 "<< /Length 20 >>\nstream\n0 g 9 9 900 900 re f\nendstream"},
                                1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=silent"});
    EXPECT_TRUE(runner->waitForOutput("Page 1 too large for 300.0 dpi, rendered at 1.8 dpi", 60s))
        << runner->output();
}

} // namespace
