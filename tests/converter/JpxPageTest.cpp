// JPEG 2000 pages (/JPXDecode): a page that is one JPX image filling it
// keeps the image's pixels at the image's own resolution, coded losslessly,
// whether the PDF or the JP2 file names the colour space; one with opacity
// of its own is drawn; a JPX stream MuPDF cannot decode fails the document
// with MuPDF's word for it, instead of giving a page without its image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <tiffio.h>

#include "ConverterFixture.h"
#include "JpegSamples.h"
#include "JpxSamples.h"
#include "shared/PageOrigin.h"

namespace {

constexpr int kWidth = 301, kHeight = 203; // odd sizes: no power of two helps

// The picture's pixels as the TIFF's RGB page holds them.
std::vector<uint8_t> AsRgb(const std::vector<uint8_t>& samples, int components, bool inverted) {
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(kWidth) * kHeight * 3);
    for (size_t pixel = 0; pixel < size_t(kWidth) * kHeight; ++pixel)
        for (int c = 0; c < 3; ++c) {
            const uint8_t value = samples[pixel * components + size_t(components == 1 ? 0 : c)];
            rgb.push_back(inverted ? uint8_t(255 - value) : value);
        }
    return rgb;
}

// The image dictionary's entries, sized as the picture unless told.
std::string JpxEntries(const std::string& more, int width = kWidth, int height = kHeight) {
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
           std::to_string(height) + " /Filter /JPXDecode" + more;
}

// One page of `width` x `height` points that the image /Im0 fills.
std::string FilledPagePdf(double width, double height, const std::string& entries,
                          const std::string& data, PdfBuilder pdf = {}) {
    const int image = pdf.addStream(entries, data);
    pdf.addPage(width, height,
                "q " + std::to_string(width) + " 0 0 " + std::to_string(height) +
                    " 0 0 cm /Im0 Do Q",
                "<< /XObject << /Im0 " + PdfBuilder::ref(image) + " >> >>");
    return pdf.finish();
}

// --- A page that is one JPX image keeps it -----------------------------------

struct KeptCase {
    const char* name;
    int components; // 1 gray, 3 RGB
    JpxForm form;
    std::string entries; // beyond the sizes and the filter
    double dpi;          // of the image on the page
    bool inverted = false;
    bool sizedWrongInThePdf = false; // the stream's own size counts
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.name;
}

class KeptJpx : public ::testing::TestWithParam<KeptCase>, public ConverterFixture {};

TEST_P(KeptJpx, KeepsEveryPixelAtTheImagesResolution) {
    const KeptCase& c = GetParam();
    const std::vector<uint8_t> picture = JpegPicture(kWidth, kHeight, c.components);
    const double width = kWidth * 72 / c.dpi, height = kHeight * 72 / c.dpi;
    const std::string pdf =
        FilledPagePdf(width, height,
                      c.sizedWrongInThePdf ? JpxEntries(c.entries, 100, 50) : JpxEntries(c.entries),
                      EncodeJpx(picture, kWidth, kHeight, c.components, c.form));

    TPDFToTiff converter(native());
    bool hasText = false;
    converter.PDFRenderFromFile(writePdf(pdf), hasText);
    const PageFacts facts = converter.Page(0);
    converter.SaveTiff(folder.path("jpx.tif"));
    const std::vector<TiffPage> pages = ReadTiffPages(folder.path("jpx.tif"));
    ASSERT_EQ(pages.size(), 1u);
    const TiffPage& page = pages[0];
    EXPECT_EQ(page.width, uint32_t(kWidth));
    EXPECT_EQ(page.height, uint32_t(kHeight));
    EXPECT_NEAR(page.xResolution, c.dpi, 1e-3);
    EXPECT_NEAR(page.yResolution, c.dpi, 1e-3);
    EXPECT_NEAR(page.width * 72.0 / page.xResolution, width, 0.01);
    EXPECT_NEAR(page.height * 72.0 / page.yResolution, height, 0.01);
    // Lossless, gray as RGB: the samples the JPX stream holds, every one.
    EXPECT_EQ(page.compression, COMPRESSION_LZW);
    EXPECT_EQ(page.photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(page.samplesPerPixel, 3);
    EXPECT_EQ(page.bitsPerSample, 8);
    // A JPEG 2000 stream may have lost detail: Glyphon64 is told so.
    EXPECT_EQ(page.description, LossyImageDescription);
    EXPECT_TRUE(page.pixels == AsRgb(picture, c.components, c.inverted))
        << "the pixels differ from the coded picture";
    EXPECT_NEAR(facts.xResolution, c.dpi, 1e-3);
    EXPECT_EQ(facts.blackPixels, page.blackPixels);
    EXPECT_GT(facts.blackPixels, 0u);
    EXPECT_FALSE(facts.resolutionCapped);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, KeptJpx,
    ::testing::Values(
        KeptCase{
            "GrayCodestream150Dpi", 1, {}, " /ColorSpace /DeviceGray /BitsPerComponent 8", 150},
        KeptCase{"RgbCodestream150Dpi", 3, {}, " /ColorSpace /DeviceRGB /BitsPerComponent 8", 150},
        // No /ColorSpace: the JP2 file's own greyscale or sRGB.
        KeptCase{"GrayJp2OwnColourSpace200Dpi", 1, {true}, "", 200},
        KeptCase{"RgbJp2OwnColourSpaceTiled96Dpi", 3, {true, false, 64}, "", 96},
        KeptCase{
            "GrayInvertedByDecode", 1, {}, " /ColorSpace /DeviceGray /Decode [1 0]", 150, true},
        // The PDF says 100 x 50: the JPX's own size is the image's.
        KeptCase{"RgbSizedWrongInThePdf", 3, {true}, "", 150, false, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- Opacity of its own: the page is drawn, the image over white -------------

struct TranslucentCase {
    const char* name;
    int colours;
    JpxForm form;
    std::string entries;
    bool softMask = false; // a /SMask image of the same opacity
};

void PrintTo(const TranslucentCase& c, std::ostream* os) {
    *os << c.name;
}

class TranslucentJpx : public ::testing::TestWithParam<TranslucentCase>, public ConverterFixture {};

TEST_P(TranslucentJpx, IsDrawnAtTheTaskResolutionOverWhite) {
    const TranslucentCase& c = GetParam();
    constexpr uint8_t kOpacity = 200;
    const std::vector<uint8_t> picture = JpegPicture(kWidth, kHeight, c.colours);
    std::vector<uint8_t> samples = picture;
    int components = c.colours;
    if (c.form.alpha) {
        samples.clear();
        for (size_t i = 0; i < picture.size(); i += size_t(c.colours)) {
            samples.insert(samples.end(), picture.begin() + long(i),
                           picture.begin() + long(i) + c.colours);
            samples.push_back(kOpacity);
        }
        ++components;
    }
    PdfBuilder pdf;
    std::string entries = JpxEntries(c.entries);
    if (c.softMask)
        entries +=
            " /SMask " +
            PdfBuilder::ref(pdf.addStream(PdfBuilder::imageDict(kWidth, kHeight, 8, "/DeviceGray"),
                                          std::string(size_t(kWidth) * kHeight, char(kOpacity))));
    const double width = kWidth * 72 / 150.0, height = kHeight * 72 / 150.0;
    const Converted out = convert(
        FilledPagePdf(width, height, entries,
                      EncodeJpx(samples, kWidth, kHeight, components, c.form), std::move(pdf)),
        native());
    ASSERT_EQ(out.pages.size(), 1u);
    const TiffPage& page = out.pages[0];
    EXPECT_EQ(page.compression, COMPRESSION_LZW);
    EXPECT_EQ(page.description, DrawnPageDescription);
    EXPECT_EQ(page.width, uint32_t(2 * kWidth));
    EXPECT_EQ(page.height, uint32_t(2 * kHeight));
    EXPECT_NEAR(page.xResolution, 300, 1e-3);
    // The darkest sample, 20, shows lighter through white: 20 * 200/255 + 55.
    EXPECT_GE(*std::min_element(page.pixels.begin(), page.pixels.end()), 60);
    EXPECT_GT(page.blackPixels, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TranslucentJpx,
    ::testing::Values(
        TranslucentCase{"GrayJp2WithAlpha", 1, {true, true}, ""},
        TranslucentCase{"RgbJp2WithAlphaAsSoftMask", 3, {true, true}, " /SMaskInData 1"},
        TranslucentCase{"RgbCodestreamWithSoftMask", 3, {}, " /ColorSpace /DeviceRGB", true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- A JPX stream cut short fails the document --------------------------------

struct BrokenCase {
    const char* name;
    JpxForm form;
    size_t (*kept)(size_t size); // bytes left of the stream
    bool nativePages;
    const char* message; // MuPDF's
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenJpx : public ::testing::TestWithParam<BrokenCase>, public ConverterFixture {};

TEST_P(BrokenJpx, FailsTheDocumentInsteadOfGivingAnEmptyPage) {
    const BrokenCase& c = GetParam();
    const std::string whole =
        EncodeJpx(JpegPicture(kWidth, kHeight, 3), kWidth, kHeight, 3, c.form);
    const std::string pdf =
        FilledPagePdf(kWidth * 72 / 150.0, kHeight * 72 / 150.0,
                      JpxEntries(" /ColorSpace /DeviceRGB"), whole.substr(0, c.kept(whole.size())));
    ConverterOptions o = native();
    o.nativePages = c.nativePages;
    {
        TPDFToTiff converter(o);
        bool hasText = true;
        try {
            converter.PDFRenderFromFile(writePdf(pdf), hasText);
            FAIL() << "rendered " << converter.PageCount() << " page(s) without error";
        } catch (const ConverterError& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.cause(), ConverterError::Cause::Document);
        }
        EXPECT_TRUE(hasText) << "hasText must keep its value";
        EXPECT_EQ(converter.PageCount(), 0u);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("cache")));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, BrokenJpx,
    ::testing::Values(
        BrokenCase{"InTheMainHeader",
                   {},
                   [](size_t) { return size_t(40); },
                   true,
                   "Failed to read JPX header"},
        BrokenCase{
            "InHalf", {}, [](size_t size) { return size / 2; }, true, "Failed to decode JPX image"},
        BrokenCase{"TiledJp2InHalf",
                   {true, false, 64},
                   [](size_t size) { return size / 2; },
                   true,
                   "Failed to decode JPX image"},
        // All the coded data there, only the end-of-codestream marker gone.
        BrokenCase{"EndMarkerMissing",
                   {},
                   [](size_t size) { return size - 2; },
                   true,
                   "Failed to decode JPX image"},
        BrokenCase{"InHalfOnADrawnPage",
                   {},
                   [](size_t size) { return size / 2; },
                   false,
                   "Failed to decode JPX image"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
