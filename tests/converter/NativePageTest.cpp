// Pages as the scanner made them: a page that is one image filling it keeps
// the image's pixels at the image's own resolution and, where the TIFF can
// carry it, its coded data byte for byte; every other page is drawn at the
// task's resolution. Either way pixels over resolution give the page's size,
// /UserUnit included.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <tiffio.h>

#include "ConverterFixture.h"
#include "JpegSamples.h"
#include "SampleCodings.h"
#include "shared/PageOrigin.h"

namespace {

struct Image {
    std::string entries; // the image dictionary's entries
    std::string data;
};

std::string Bytes(const std::vector<uint8_t>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Image JpegImage(int width, int height, const JpegForm& form) {
    const std::string space = form.components == 1 ? "/DeviceGray" : "/DeviceRGB";
    return {PdfBuilder::imageDict(width, height, 8, space) + " /Filter /DCTDecode",
            EncodeJpeg(JpegPicture(width, height, form.components), width, height, form)};
}

Image BilevelImage(SampleCoding coding, const std::vector<uint8_t>& black, int width, int height) {
    const CodedPicture picture = CodePicture(coding, false, black, width, height);
    return {ImageEntries(picture, 0), picture.data};
}

std::vector<uint8_t> Picture(int width, int height) {
    return PackBits(width, height, [](int x, int y) { return (x / 5 + y / 3) % 4 == 0; });
}

// One page of `width` x `height` units drawing `content` with the images as
// /Im0, /Im1, ...; `extra` goes into the page dictionary.
std::string ImagesPdf(double width, double height, const std::vector<Image>& images,
                      const std::string& content, const std::string& extra = "") {
    PdfBuilder pdf;
    std::string resources = "<< /XObject << ";
    for (size_t i = 0; i < images.size(); ++i)
        resources += "/Im" + std::to_string(i) + " " +
                     PdfBuilder::ref(pdf.addStream(images[i].entries, images[i].data)) + " ";
    pdf.addPage(width, height, content, resources + ">> >>", extra);
    return pdf.finish();
}

std::string Filling(double width, double height) {
    return "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im0 Do Q";
}

// --- A page that is one image keeps it --------------------------------------

struct KeptCase {
    const char* name;
    std::function<Image()> image;
    int width, height; // the image's pixels
    double dpi;        // on the page
    uint16_t compression;
    uint16_t photometric;
    bool sameBytes;  // the strip is the PDF's stream
    bool samePixels; // compared with the 1-bit picture
    double userUnit = 1;
    // What the page tells Glyphon64 of where it comes from (see PageOrigin.h).
    PageOrigin origin = PageOrigin::Image;
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

class NativePages : public ::testing::Test, public ConverterFixture {};

class KeptImage : public ::testing::TestWithParam<KeptCase>, public ConverterFixture {};

TEST_P(KeptImage, KeepsPixelsResolutionAndWherePossibleTheCoding) {
    const KeptCase& c = GetParam();
    const Image image = c.image();
    const double width = c.width * 72 / c.dpi / c.userUnit;
    const double height = c.height * 72 / c.dpi / c.userUnit;
    const std::string extra = c.userUnit != 1 ? "/UserUnit " + std::to_string(c.userUnit) : "";
    const std::string pdf = ImagesPdf(width, height, {image}, Filling(width, height), extra);

    TPDFToTiff converter(native());
    bool hasText = false;
    converter.PDFRenderFromFile(writePdf(pdf), hasText);
    const PageFacts facts = converter.Page(0);
    converter.SaveTiff(folder.path("kept.tif"));
    const std::vector<TiffPage> pages = ReadTiffPages(folder.path("kept.tif"));
    ASSERT_EQ(pages.size(), 1u);
    const TiffPage& page = pages[0];
    EXPECT_EQ(page.width, uint32_t(c.width));
    EXPECT_EQ(page.height, uint32_t(c.height));
    EXPECT_NEAR(page.xResolution, c.dpi, 1e-3);
    EXPECT_NEAR(page.yResolution, c.dpi, 1e-3);
    EXPECT_EQ(page.compression, c.compression);
    EXPECT_EQ(page.photometric, c.photometric);
    const char* mark = PageOriginDescription(c.origin);
    EXPECT_EQ(page.description, mark ? mark : "");
    if (c.sameBytes) {
        EXPECT_EQ(Bytes(page.rawStrip), image.data);
    }
    if (c.samePixels) {
        EXPECT_EQ(page.pixels, Picture(c.width, c.height));
    }
    // The count that decides blank pages is the page's as a reader decodes it.
    EXPECT_NEAR(double(facts.blackPixels), double(page.blackPixels), 0.01 * page.blackPixels + 1);
    EXPECT_GT(facts.blackPixels, 0u);
    EXPECT_FALSE(facts.resolutionCapped);
}

const std::vector<uint8_t> k600 = Picture(600, 720);

INSTANTIATE_TEST_SUITE_P(
    Codings, KeptImage,
    ::testing::Values(
        KeptCase{"Jpeg200DpiColour", [] { return JpegImage(340, 220, {}); }, 340, 220, 200,
                 COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, true, false},
        KeptCase{"Jpeg150DpiGray",
                 [] {
                     return JpegImage(300, 200, {1, false, 75});
                 },
                 300, 200, 150, COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, true, false},
        KeptCase{"Jpeg200DpiOnAUserUnitPage", [] { return JpegImage(340, 220, {}); }, 340, 220, 100,
                 COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, true, false, 2},
        KeptCase{"GroupFour600Dpi",
                 [] { return BilevelImage(SampleCoding::GroupFour, k600, 600, 720); }, 600, 720,
                 600, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, true, true},
        KeptCase{
            "GroupThree400Dpi",
            [] { return BilevelImage(SampleCoding::GroupThreeTwoDimensional, k600, 600, 720); },
            600, 720, 400, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false, true},
        KeptCase{"Jbig2At600Dpi", [] { return BilevelImage(SampleCoding::Jbig2, k600, 600, 720); },
                 600, 720, 600, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false, true},
        // The 1-bit page of a PDF tool at 2400 dpi: every pixel stays.
        KeptCase{"Flate2400Dpi", [] { return BilevelImage(SampleCoding::Flate, k600, 600, 720); },
                 600, 720, 2400, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false, true},
        KeptCase{"Plain96DpiPhoto",
                 [] {
                     return Image{PdfBuilder::imageDict(96, 64, 8, "/DeviceRGB"),
                                  Bytes(JpegPicture(96, 64, 3))};
                 },
                 96, 64, 96, COMPRESSION_LZW, PHOTOMETRIC_RGB, false, false},
        // Neither PDF/A-1b's reader nor the TIFF takes it as it is: lossless.
        KeptCase{"ProgressiveJpeg",
                 [] {
                     return JpegImage(200, 100, {3, true, 75});
                 },
                 200, 100, 200, COMPRESSION_LZW, PHOTOMETRIC_RGB, false, false, 1,
                 PageOrigin::ImageCodedWithLoss}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The lossless recodings show the image's own samples.
TEST_F(NativePages, APlainPhotoKeepsItsSamples) {
    const std::vector<uint8_t> samples = JpegPicture(96, 64, 3);
    const std::string pdf =
        ImagesPdf(72, 48, {{PdfBuilder::imageDict(96, 64, 8, "/DeviceRGB"), Bytes(samples)}},
                  Filling(72, 48));
    const Converted out = convert(pdf, native());
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_EQ(out.pages[0].pixels, samples);
}

// --- Every other page is drawn at the task's resolution ----------------------

struct DrawnCase {
    const char* name;
    std::string content;
    int images;
    std::string extra = "";
    bool rotated = false;
};

void PrintTo(const DrawnCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawnPage : public ::testing::TestWithParam<DrawnCase>, public ConverterFixture {};

TEST_P(DrawnPage, IsDrawnAtTheTaskResolution) {
    const DrawnCase& c = GetParam();
    const Image jpeg = JpegImage(200, 100, {});
    const std::string pdf =
        ImagesPdf(144, 72, std::vector<Image>(size_t(c.images), jpeg), c.content, c.extra);
    const Converted out = convert(pdf, native());
    ASSERT_EQ(out.pages.size(), 1u);
    const TiffPage& page = out.pages[0];
    EXPECT_EQ(page.compression, COMPRESSION_LZW);
    EXPECT_EQ(page.width, c.rotated ? 300u : 600u);
    EXPECT_EQ(page.height, c.rotated ? 600u : 300u);
    EXPECT_NEAR(page.xResolution, 300, 1e-3);
    EXPECT_NEAR(page.yResolution, 300, 1e-3);
    EXPECT_GT(page.blackPixels, 0u);
    EXPECT_EQ(page.description, DrawnPageDescription);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DrawnPage,
    ::testing::Values(
        DrawnCase{"TwoImages", "q 72 0 0 72 0 0 cm /Im0 Do Q q 72 0 0 72 72 0 cm /Im1 Do Q", 2},
        DrawnCase{"ImageAndVector", Filling(144, 72) + " 0 0 1 rg 10 10 30 30 re f", 1},
        DrawnCase{"ImageNotFillingThePage", "q 100 0 0 50 0 0 cm /Im0 Do Q", 1},
        DrawnCase{"MirroredImage", "q -144 0 0 72 144 0 cm /Im0 Do Q", 1},
        DrawnCase{"VectorOnly", "0 0 1 rg 10 10 30 30 re f", 0},
        DrawnCase{"TurnedPage", Filling(144, 72), 1, "/Rotate 90", true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Without the setting every page is drawn at 300 dpi, as OCR programs of
// old expect: a 200 dpi JPEG page too.
TEST_F(NativePages, WithoutTheSettingAJpegPageIsDrawnAt300Dpi) {
    const std::string pdf = ImagesPdf(122.4, 79.2, {JpegImage(340, 220, {})}, Filling(122.4, 79.2));
    const Converted out = convert(pdf, options());
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_EQ(out.pages[0].compression, COMPRESSION_LZW);
    EXPECT_EQ(out.pages[0].width, 510u);
    EXPECT_EQ(out.pages[0].height, 330u);
    EXPECT_FLOAT_EQ(out.pages[0].xResolution, 300);
}

// --- Exact page sizes ------------------------------------------------------

struct SizeCase {
    const char* name;
    double width, height; // units
    double userUnit;
    bool capped;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class PageSize : public ::testing::TestWithParam<SizeCase>, public ConverterFixture {};

TEST_P(PageSize, PixelsOverResolutionGiveThePageSize) {
    const SizeCase& c = GetParam();
    const std::string extra = c.userUnit != 1 ? "/UserUnit " + std::to_string(c.userUnit) : "";
    PdfBuilder pdf;
    pdf.addPage(c.width, c.height, "0 0 1 rg 1 1 5 5 re f", "<< >>", extra);
    TPDFToTiff converter(native());
    bool hasText = false;
    converter.PDFRenderFromFile(writePdf(pdf.finish()), hasText);
    EXPECT_EQ(converter.Page(0).resolutionCapped, c.capped);
    converter.SaveTiff(folder.path("size.tif"));
    const std::vector<TiffPage> pages = ReadTiffPages(folder.path("size.tif"));
    ASSERT_EQ(pages.size(), 1u);
    // To a hundredth of a point on the PDF page, which shrinks a page beyond
    // 14400 points evenly to fit.
    const double tolerance = 0.01 * std::max(1.0, c.height * c.userUnit / 14400);
    EXPECT_NEAR(pages[0].width * 72.0 / pages[0].xResolution, c.width * c.userUnit, tolerance);
    EXPECT_NEAR(pages[0].height * 72.0 / pages[0].yResolution, c.height * c.userUnit, tolerance);
    if (!c.capped) {
        EXPECT_NEAR(pages[0].xResolution, 300, 300.0 / pages[0].width);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageSize,
                         ::testing::Values(SizeCase{"A4", 595.28, 841.89, 1, false},
                                           SizeCase{"OddFractions", 100.13, 50.07, 1, false},
                                           SizeCase{"UserUnitTwo", 150.5, 75.25, 2, false},
                                           // 2500 x 5000 inches: far beyond the pixel limit.
                                           SizeCase{"UserUnitPoster", 18000, 36000, 10, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
