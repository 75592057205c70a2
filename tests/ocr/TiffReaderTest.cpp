/*
 * Checks how TIFF pages become pixels and a resolution, by writing files into a temporary folder
 * and reading them back through TiffReader. One group renders a sample page in several storage
 * forms and compares what comes back, passing some pages on to prepareForStorage to see the depth
 * they would be stored at. The resolution cases write a tiny TIFF directly with libtiff, so that
 * each tag holds a chosen value. The gray test works on a pixel image in memory and needs no file.
 */
#include "ocr/TiffReader.h"
#include "ocr/Errors.h"
#include "ocr/ImageEncoder.h"

#include "OcrTestSupport.h"
#include "TempFolder.h"

#include <allheaders.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vector>

using namespace glyphon;
using namespace ocrtest;

namespace {
TestPage samplePage() {
    TestPage page;
    page.lines = {{24, 60, 28, "Sample"}};
    return page;
}
} // namespace

// Both photometric interpretations of 1-bit pages give the same pixels,
// ink as 1; gray pages stored as RGB become gray, colour stays colour.
TEST(TiffReaderTest, EveryConverterFormReadsTheSamePage) {
    if (!haveTool("pdftoppm"))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    TempFolder tmp;
    writeTiff(tmp.path("a.tif"),
              {{samplePage(), PageForm::G4MinIsWhite},
               {samplePage(), PageForm::G4MinIsBlack},
               {samplePage(), PageForm::RgbLzwGray},
               {samplePage(), PageForm::RgbLzwColour},
               {samplePage(), PageForm::G4MinIsWhite, false, 200}},
              tmp.mkdir("render"));
    TiffReader reader(tmp.path("a.tif"));
    ASSERT_EQ(reader.pageCount(), 5);

    PageImage white = reader.readPage(0);
    PageImage black = reader.readPage(1);
    ASSERT_EQ(pixDepth(*white.pix), 1);
    l_int32 same = 0;
    pixEqual(white.pix.get(), black.pix.get(), &same);
    EXPECT_TRUE(same);
    l_int32 ink = 0;
    pixCountPixels(white.pix.get(), &ink, nullptr);
    EXPECT_GT(ink, 1000);
    // A tenth of the page is 72000 pixels. If ink and paper were swapped in both pages alike, they
    // would still be equal, but the count would land far above this bound.
    EXPECT_LT(ink, 1200 * 600 / 10); // ink, not paper
    EXPECT_EQ(white.xDpi, 300);

    PageImage gray = reader.readPage(2);
    ASSERT_EQ(pixDepth(*gray.pix), 32);
    // The reader itself leaves the gray page at 32 bits; the reduction to 8 happens in
    // prepareForStorage.
    EXPECT_EQ(pixDepth(*prepareForStorage(*gray.pix, Storage::LosslessOrJpeg)), 8);
    PageImage colour = reader.readPage(3);
    EXPECT_EQ(pixDepth(*prepareForStorage(*colour.pix, Storage::LosslessOrJpeg)), 32);

    PageImage untagged = reader.readPage(4);
    EXPECT_EQ(untagged.xDpi, 300); // assumed
    EXPECT_EQ(untagged.yDpi, 300);
    // The assumed 300 changes only the stated resolution; the pixels are not rescaled, so 4 inches
    // at 200 stay 800 wide.
    EXPECT_EQ(pixWidth(*untagged.pix), 800); // rendered at 200
}

TEST(TiffReaderTest, NotATiffIsAnInputError) {
    TempFolder tmp;
    tmp.write("a.tif", "II*\0garbage");
    // The constructor itself must throw, before any page is asked for.
    EXPECT_THROW(TiffReader(tmp.path("a.tif")), InputError);
    EXPECT_THROW(TiffReader(tmp.path("missing.tif")), InputError);
}

TEST(ImageEncoderTest, GrayNeedsEqualChannels) {
    PixPtr pix = makePix(4, 4, 32);
    pixSetAllArbitrary(pix.get(), 0x80808000);
    EXPECT_TRUE(isGrayContent(*pix, 6));
    // Blue becomes 0x90 against 0x80 in red and green, a difference of 16; one such pixel among
    // sixteen is enough to make the image colour.
    pixSetPixel(pix.get(), 3, 3, 0x80809000); // one bluish pixel
    EXPECT_FALSE(isGrayContent(*pix, 6));
}

namespace {

struct ResolutionCase {
    const char* name;
    float resolution;
    uint16_t unit;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResolutionCase.
void PrintTo(const ResolutionCase& c, std::ostream* os) {
    *os << c.name;
}

class TiffResolution : public ::testing::TestWithParam<ResolutionCase> {};

} // namespace

// Any resolution a page can have is taken as it is (a poster drawn at under
// 2 dpi to stay within the pixel limit, a photograph at 9600 dpi), so that
// pixels over resolution give the page's size; only damage means 300.
TEST_P(TiffResolution, IsTakenAsTheTiffStatesIt) {
    const ResolutionCase& c = GetParam();
    TempFolder tmp;
    const std::string path = tmp.path("r.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const uint32_t width = 16, height = 8;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, c.resolution);
    // Half the horizontal value, so that a reader mixing up the two axes is caught.
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, c.resolution / 2);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, c.unit);
    // 16 pixels at 1 bit are 2 bytes a row, and all 8 rows go into the single strip.
    std::vector<unsigned char> rows(2 * height, 0x0F);
    ASSERT_GE(TIFFWriteEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())), 0);
    // Closing writes the directory with the tags, so it must come before the file is read.
    TIFFClose(tiff);

    TiffReader reader(path);
    const PageImage page = reader.readPage(0);
    EXPECT_NEAR(page.xDpi, c.expected, c.expected * 1e-6);
    // With the fallback to 300, the vertical value is not half the horizontal one, so it is
    // compared only where the tags are taken as stated.
    if (c.expected != 300) {
        EXPECT_NEAR(page.yDpi, c.expected / 2, c.expected * 1e-6);
    }
}

// 100 dots per centimetre times 2.54 gives 254 per inch. The names become part of the test names,
// so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TiffResolution,
    ::testing::Values(ResolutionCase{"Usual", 300.12f, RESUNIT_INCH, 300.12f},
                      ResolutionCase{"PosterUnderTwoDpi", 1.7888f, RESUNIT_INCH, 1.7888f},
                      ResolutionCase{"Photograph9600Dpi", 9600, RESUNIT_INCH, 9600},
                      ResolutionCase{"Centimetres", 100, RESUNIT_CENTIMETER, 254},
                      ResolutionCase{"Damaged", 1e9f, RESUNIT_INCH, 300},
                      ResolutionCase{"NoUnit", 200, RESUNIT_NONE, 300}),
    [](const auto& testCase) { return std::string(testCase.param.name); });
