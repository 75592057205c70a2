// A page that is one 1-bit image at the render resolution is taken from the
// image without drawing, whatever its coding and polarity; its TIFF page
// must show exactly what drawing the page shows, to libtiff and to
// Leptonica (the OCR program's reader) alike, and the page's black count
// (which decides blank pages) must be the drawn page's.
#include <gtest/gtest.h>

#include <leptonica/allheaders.h>
#include <tiffio.h>

#include "ConverterFixture.h"
#include "SampleCodings.h"

namespace {

// A width of 300 isn't a multiple of 8: a packed row takes 38 bytes and ends in 4 padding bits, so
// mistakes in handling the padding can show.
constexpr int kWidth = 300, kHeight = 360; // 72 x 86.4 points at 300 pixels per inch

// True is black. The slanted pattern, the bar at x 101 to 139 in the lower part and the black last
// column make the picture lopsided, so a turned, mirrored or inverted result differs from it. The
// last column also sits right next to the padding bits.
std::vector<uint8_t> Picture() {
    return PackBits(kWidth, kHeight, [](int x, int y) {
        return (x / 7 + y / 5) % 3 == 0 || (x > 100 && x < 140 && y > 200) || x == kWidth - 1;
    });
}

// One page of one image, filling it, or drawn as stated by `content`.
std::string ImagePdf(const CodedPicture& picture,
                     const std::string& content = "q 72 0 0 86.4 0 0 cm /Im0 Do Q") {
    PdfBuilder pdf;
    // Stays 0 for a picture without globals; no PDF object in use has that number.
    int globals = 0;
    // The globals have to be added before the image, whose entries need their object number.
    if (!picture.globals.empty())
        globals = pdf.addStream("", picture.globals);
    const int image = pdf.addStream(ImageEntries(picture, globals), picture.data);
    // An image fills the unit square in PDF, so the default content's matrix stretches it over
    // exactly these 72 x 86.4 points, one image pixel to one page pixel.
    pdf.addPage(72, 86.4, content, "<< /XObject << /Im0 " + PdfBuilder::ref(image) + " >> >>");
    return pdf.finish();
}

// Leptonica's view of a 1-bit TIFF page: 1 = black, padding cleared.
std::vector<uint8_t> ReadWithLeptonica(const std::string& path, int width, int height) {
    PIX* pix = pixRead(path.c_str());
    // An unreadable file, like a wrong depth or size below, gives an empty result, which can't
    // equal the expected picture and so fails the comparison.
    if (!pix)
        return {};
    std::vector<uint8_t> out;
    if (pixGetDepth(pix) == 1 && pixGetWidth(pix) == width && pixGetHeight(pix) == height) {
        // Leptonica pads its rows to 32-bit words, 40 bytes for 300 pixels. The pixels are
        // therefore copied singly into rows of 38 bytes, the layout of the expected picture.
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        out.assign(rowBytes * static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                l_uint32 value = 0;
                pixGetPixel(pix, x, y, &value);
                // The leftmost pixel is the highest bit: x = 10 goes to byte 1 as 0x80 >> 2, which
                // is 0x20.
                if (value)
                    out[rowBytes * size_t(y) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
    }
    pixDestroy(&pix);
    return out;
}

struct CodingCase {
    const char* name;
    SampleCoding coding;
    // Changes how the picture is coded, not what the page shows: the expected pixels are the same
    // for both values.
    bool inverted;
};

// GoogleTest finds this by argument type and prints the name in failures instead of the raw bytes
// of the case.
void PrintTo(const CodingCase& c, std::ostream* os) {
    *os << c.name;
}

class TakenCoding : public ::testing::TestWithParam<CodingCase>, public ConverterFixture {};

// Converts the same document twice, once drawn and once with the default options, and holds both
// against the picture it was made from.
TEST_P(TakenCoding, ShowsTheSamePixelsAsDrawing) {
    const CodingCase& c = GetParam();
    const std::vector<uint8_t> black = Picture();
    const std::string pdf = ImagePdf(CodePicture(c.coding, c.inverted, black, kWidth, kHeight));

    ConverterOptions drawn = options();
    drawn.takeImagesAsTheyAre = false;
    const Converted reference = convert(pdf, drawn);
    ASSERT_EQ(reference.pages.size(), 1u);
    // Stops here if even drawing doesn't give the picture, since the sample would then be at fault
    // and the comparisons below would mean nothing.
    ASSERT_EQ(reference.pages[0].pixels, black) << "the document itself is wrong";

    // Run by hand instead of through convert, because the test needs the converter's own black
    // count and the file left on disk.
    TPDFToTiff converter(options());
    bool hasText = false;
    converter.PDFRenderFromFile(writePdf(pdf), hasText);
    const uint64_t counted = converter.Page(0).blackPixels;
    converter.SaveTiff(folder.path("taken.tif"));
    const std::vector<TiffPage> taken = ReadTiffPages(folder.path("taken.tif"));
    ASSERT_EQ(taken.size(), 1u);
    const TiffPage& page = taken[0];
    EXPECT_EQ(page.compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(page.bitsPerSample, 1);
    EXPECT_EQ(page.width, uint32_t(kWidth));
    EXPECT_EQ(page.height, uint32_t(kHeight));
    EXPECT_EQ(page.pixels, black);
    // The left side is what the converter counted before saving, the right side comes from reading
    // the drawn page's TIFF back.
    EXPECT_EQ(counted, reference.pages[0].blackPixels);
    EXPECT_EQ(ReadWithLeptonica(folder.path("taken.tif"), kWidth, kHeight), black);
}

// Every coding appears in both polarities. The names become part of the test names, so they must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Codings, TakenCoding,
    ::testing::Values(
        CodingCase{"GroupFour", SampleCoding::GroupFour, false},
        CodingCase{"GroupFourDecodeInverted", SampleCoding::GroupFour, true},
        CodingCase{"GroupFourBlackIs1", SampleCoding::GroupFourBlackIs1, false},
        CodingCase{"GroupFourBlackIs1DecodeInverted", SampleCoding::GroupFourBlackIs1, true},
        CodingCase{"GroupThreeOneDimensional", SampleCoding::GroupThreeOneDimensional, false},
        CodingCase{"GroupThreeOneDimensionalInverted", SampleCoding::GroupThreeOneDimensional,
                   true},
        CodingCase{"GroupThreeTwoDimensional", SampleCoding::GroupThreeTwoDimensional, false},
        CodingCase{"GroupThreeTwoDimensionalInverted", SampleCoding::GroupThreeTwoDimensional,
                   true},
        CodingCase{"Flate", SampleCoding::Flate, false},
        CodingCase{"FlateInverted", SampleCoding::Flate, true},
        CodingCase{"Plain", SampleCoding::Plain, false},
        CodingCase{"PlainInverted", SampleCoding::Plain, true},
        CodingCase{"Jbig2", SampleCoding::Jbig2, false},
        CodingCase{"Jbig2Inverted", SampleCoding::Jbig2, true},
        CodingCase{"Jbig2TypicalPrediction", SampleCoding::Jbig2Typical, false},
        CodingCase{"Jbig2TypicalPredictionInverted", SampleCoding::Jbig2Typical, true},
        CodingCase{"Jbig2Mmr", SampleCoding::Jbig2Mmr, false},
        CodingCase{"Jbig2MmrInverted", SampleCoding::Jbig2Mmr, true},
        CodingCase{"Jbig2WithGlobals", SampleCoding::Jbig2WithGlobals, false},
        CodingCase{"Jbig2WithGlobalsInverted", SampleCoding::Jbig2WithGlobals, true},
        CodingCase{"ImageMask", SampleCoding::ImageMask, false},
        CodingCase{"ImageMaskInverted", SampleCoding::ImageMask, true},
        CodingCase{"ImageMaskGroupFour", SampleCoding::ImageMaskGroupFour, false},
        CodingCase{"ImageMaskGroupFourInverted", SampleCoding::ImageMaskGroupFour, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Where the image is not simply the page, the page is drawn, and still
// shows what drawing shows: a mask painted gray or white, a mask beside
// other marks, an image turned on the page, data cut short.
struct DrawnCase {
    const char* name;
    SampleCoding coding;
    // The page's whole content stream. Colours set before the q apply to a mask, which is painted
    // in the current fill colour.
    std::string content;
    bool truncated = false;
};

void PrintTo(const DrawnCase& c, std::ostream* os) {
    *os << c.name;
}

class DrawnCoding : public ::testing::TestWithParam<DrawnCase>, public ConverterFixture {};

// The expected result is the drawn page and not the picture, since most of these pages are meant
// to look different from it.
TEST_P(DrawnCoding, ShowsTheSamePixelsAsDrawing) {
    const DrawnCase& c = GetParam();
    CodedPicture picture = CodePicture(c.coding, false, Picture(), kWidth, kHeight);
    // Cut before the document is built, so the PDF around the image is whole and only the coded
    // data ends early. Globals stay complete.
    if (c.truncated)
        picture.data.resize(picture.data.size() / 2);
    const std::string pdf = ImagePdf(picture, c.content);
    ConverterOptions drawn = options();
    drawn.takeImagesAsTheyAre = false;
    const Converted reference = convert(pdf, drawn);
    // Both conversions use the same output file, which is fine because the reference pages are
    // already in memory.
    const Converted taken = convert(pdf);
    ASSERT_EQ(reference.pages.size(), 1u);
    ASSERT_EQ(taken.pages.size(), 1u);
    EXPECT_EQ(taken.pages[0].pixels, reference.pages[0].pixels);
    EXPECT_EQ(taken.pages[0].blackPixels, reference.pages[0].blackPixels);
}

// The negative matrix maps corner (0,0) to (72,86.4) and (1,1) to (0,0), a half turn that still
// fills the page. The half-size image covers only 150 x 180 pixels at the lower left.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnCoding,
    ::testing::Values(
        DrawnCase{"MaskPaintedGray", SampleCoding::ImageMask,
                  "0.4 g q 72 0 0 86.4 0 0 cm /Im0 Do Q"},
        DrawnCase{"MaskPaintedWhite", SampleCoding::ImageMask,
                  "1 g q 72 0 0 86.4 0 0 cm /Im0 Do Q"},
        DrawnCase{"MaskPaintedRed", SampleCoding::ImageMaskGroupFour,
                  "1 0 0 rg q 72 0 0 86.4 0 0 cm /Im0 Do Q"},
        DrawnCase{"MaskBesideABox", SampleCoding::ImageMask,
                  "q 72 0 0 86.4 0 0 cm /Im0 Do Q 0 g 10 10 20 20 re f"},
        DrawnCase{"TurnedUpsideDown", SampleCoding::GroupFourBlackIs1,
                  "q -72 0 0 -86.4 72 86.4 cm /Im0 Do Q"},
        DrawnCase{"HalfSize", SampleCoding::Flate, "q 36 0 0 43.2 0 0 cm /Im0 Do Q"},
        DrawnCase{"TruncatedFlate", SampleCoding::Flate, "q 72 0 0 86.4 0 0 cm /Im0 Do Q", true},
        DrawnCase{"TruncatedGroupThree", SampleCoding::GroupThreeTwoDimensional,
                  "q 72 0 0 86.4 0 0 cm /Im0 Do Q", true},
        DrawnCase{"TruncatedJbig2", SampleCoding::Jbig2, "q 72 0 0 86.4 0 0 cm /Im0 Do Q", true},
        DrawnCase{"TruncatedJbig2WithGlobals", SampleCoding::Jbig2WithGlobals,
                  "q 72 0 0 86.4 0 0 cm /Im0 Do Q", true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
