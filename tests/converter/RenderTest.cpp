// Which depth each page gets, page order over several threads, annotations
// and form fields, and taking a page's image as it is.
#include <gtest/gtest.h>

#include <tiffio.h>

#include "ConverterFixture.h"
#include "MuPdfTools.h"

namespace {

const std::string kBit1 = PdfBuilder::imageDict(8, 8, 1, "/DeviceGray");
const std::string kBit1Data = "\x0F\x0F\x0F\x0F\xF0\xF0\xF0\xF0";
const std::string kGray8 = PdfBuilder::imageDict(4, 4, 8, "/DeviceGray");
const std::string kGray8Data(16, '\x40');
const std::string kRgb = PdfBuilder::imageDict(2, 2, 8, "/DeviceRGB");
const std::string kRgbData = "\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x10\x20\x30";
const std::string kMask =
    "/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 1 /ImageMask true";

struct ImageUse {
    const std::string* dict;
    const std::string* data;
};

// One 72 x 72 point page drawing `images` side by side, and `extra` content.
int AddImagePage(PdfBuilder& pdf, const std::vector<ImageUse>& images,
                 const std::string& extra = "", double width = 72) {
    std::string resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                            "/Helvetica >> >> /XObject << ";
    std::string content;
    for (size_t i = 0; i < images.size(); ++i) {
        const int object = pdf.addStream(*images[i].dict, *images[i].data);
        resources += "/Im" + std::to_string(i) + " " + PdfBuilder::ref(object) + " ";
        content += "q 20 0 0 20 " + std::to_string(5 + 22 * i) + " 30 cm /Im" + std::to_string(i) +
                   " Do Q\n";
    }
    return pdf.addPage(width, 72, content + extra, resources + ">> >>");
}

// Either photometric interpretation: a Group 4 image kept as it is says
// "min is black" when its black runs show white.
bool IsBilevel(const TiffPage& page) {
    return page.bitsPerSample == 1 && page.samplesPerPixel == 1 &&
           page.compression == COMPRESSION_CCITTFAX4 &&
           (page.photometric == PHOTOMETRIC_MINISWHITE ||
            page.photometric == PHOTOMETRIC_MINISBLACK);
}

bool IsRgb(const TiffPage& page) {
    return page.bitsPerSample == 8 && page.samplesPerPixel == 3 &&
           page.compression == COMPRESSION_LZW && page.photometric == PHOTOMETRIC_RGB;
}

struct DepthCase {
    const char* name;
    std::vector<ImageUse> images;
    std::string extra;
    bool bilevel;
};

void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderDepth : public ::testing::TestWithParam<DepthCase>, public ConverterFixture {};

TEST_P(RenderDepth, PageDepthFollowsTheDeepestImage) {
    const DepthCase& c = GetParam();
    PdfBuilder pdf;
    AddImagePage(pdf, c.images, c.extra);
    const Converted out = convert(pdf.finish());
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_EQ(out.pages[0].width, 300u);
    EXPECT_EQ(out.pages[0].height, 300u);
    EXPECT_FLOAT_EQ(out.pages[0].xResolution, 300);
    if (c.bilevel)
        EXPECT_TRUE(IsBilevel(out.pages[0]));
    else
        EXPECT_TRUE(IsRgb(out.pages[0]));
    EXPECT_GT(out.pages[0].blackPixels, 0u) << "the page's marks must be drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderDepth,
    ::testing::Values(
        DepthCase{"TextOnly", {}, "BT /F1 12 Tf 5 5 Td (Hello) Tj ET", false},
        DepthCase{"VectorOnly", {}, "0 0 0 rg 5 5 20 20 re f", false},
        DepthCase{"OneBitImage", {{&kBit1, &kBit1Data}}, "", true},
        DepthCase{"TwoOneBitImagesAndText",
                  {{&kBit1, &kBit1Data}, {&kBit1, &kBit1Data}},
                  "BT /F1 12 Tf 5 5 Td (Hello) Tj ET",
                  true},
        DepthCase{"ImageMask", {{&kMask, &kBit1Data}}, "", true},
        DepthCase{"OneBitAndGray", {{&kBit1, &kBit1Data}, {&kGray8, &kGray8Data}}, "", false},
        DepthCase{"OneBitAndColour", {{&kBit1, &kBit1Data}, {&kRgb, &kRgbData}}, "", false},
        DepthCase{"GrayOnly", {{&kGray8, &kGray8Data}}, "", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The depth is each page's own: a colour page does not make the next 1-bit
// page colour, nor the other way round, on one thread or on several.
class PageSequence : public ::testing::TestWithParam<unsigned>, public ConverterFixture {};

TEST_P(PageSequence, KeepsPageOrderAndEachPagesDepth) {
    PdfBuilder pdf;
    std::vector<bool> bilevel;
    for (int i = 0; i < 9; ++i) {
        // The width tells the pages apart in the TIFF.
        const double width = 36 + 7.2 * i;
        if (i % 3 == 0)
            AddImagePage(pdf, {{&kRgb, &kRgbData}}, "", width);
        else if (i % 3 == 1)
            AddImagePage(pdf, {{&kBit1, &kBit1Data}}, "", width);
        else
            AddImagePage(pdf, {}, "BT /F1 12 Tf 5 5 Td (Text) Tj ET", width);
        bilevel.push_back(i % 3 == 1);
    }
    const Converted out = convert(pdf.finish(), GetParam());
    ASSERT_EQ(out.pages.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(out.pages[i].width, 150u + 30u * i) << "page " << i + 1;
        EXPECT_EQ(IsBilevel(out.pages[i]), bilevel[i]) << "page " << i + 1;
        EXPECT_EQ(IsRgb(out.pages[i]), !bilevel[i]) << "page " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, PageSequence, ::testing::Values(1u, 2u, 3u));

class Render : public ::testing::Test, public ConverterFixture {};

// Annotations and filled-in form fields are part of the picture.
TEST_F(Render, DrawsAnnotationsAndFormFields) {
    PdfBuilder pdf;
    const int square =
        pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 0 rg 0 0 20 20 re f");
    const int field = pdf.addStream("/Type /XObject /Subtype /Form /BBox [0 0 40 20] /Resources " +
                                        std::string(kFontResources),
                                    "/Tx BMC BT /F1 14 Tf 0 g 2 4 Td (Filled) Tj ET EMC");
    const int annot = pdf.add("<< /Type /Annot /Subtype /Square /Rect [5 5 25 25] /F 4 /AP << /N " +
                              PdfBuilder::ref(square) + " >> >>");
    const int widget = pdf.add(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Filled) /Rect [30 40 70 60] /F 4 "
        "/AP << /N " +
        PdfBuilder::ref(field) + " >> >>");
    pdf.addPage(72, 72, "", "<< >>",
                "/Annots [" + PdfBuilder::ref(annot) + " " + PdfBuilder::ref(widget) + "]");
    pdf.setCatalogExtra("/AcroForm << /Fields [" + PdfBuilder::ref(widget) + "] >>");

    const Converted out = convert(pdf.finish());
    ASSERT_EQ(out.pages.size(), 1u);
    // The square alone covers 20 x 20 points, about 6900 pixels.
    EXPECT_GT(out.pages[0].blackPixels, 6900u + 200u);
}

// A filled-in field without an appearance of its own shows its value.
TEST_F(Render, DrawsTheValueOfAFieldWithoutAppearance) {
    PdfBuilder pdf;
    const int widget = pdf.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Filled) "
                               "/Rect [5 20 70 50] /F 4 /DA (/Helv 20 Tf 0 g) >>");
    pdf.addPage(72, 72, "", "<< >>", "/Annots [" + PdfBuilder::ref(widget) + "]");
    pdf.setCatalogExtra("/AcroForm << /Fields [" + PdfBuilder::ref(widget) +
                        "] /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
                        "/Helvetica >> >> >> >>");
    const Converted out = convert(pdf.finish());
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_GT(out.pages[0].blackPixels, 1000u);
}

// A page that is one 1-bit image at the render resolution is taken from the
// image; the result must be exactly what drawing the page gives.
struct ImagePage {
    const char* name;
    std::string filter;   // entries of the image dictionary beyond the sizes
    bool g4;              // data coded with Group 4, else plain samples
    bool damaged = false; // the Group 4 data garbled in the middle
};

void PrintTo(const ImagePage& c, std::ostream* os) {
    *os << c.name;
}

class TakeImage : public ::testing::TestWithParam<ImagePage>, public ConverterFixture {};

TEST_P(TakeImage, GivesTheSamePixelsAsDrawing) {
    const int w = 300, h = 360; // 72 x 86.4 points at 300 pixels per inch
    const std::vector<uint8_t> black = PackBits(w, h, [](int x, int y) {
        return (x / 7 + y / 5) % 3 == 0 || (x > 100 && x < 140 && y > 200);
    });
    const ImagePage& c = GetParam();
    std::string data = c.g4 ? CompressG4(black, w, h) : GraySamples(black);
    if (c.damaged) // never copied into the TIFF as it is: the reader would fail
        for (size_t i = data.size() / 3; i < data.size() / 3 + 40; ++i)
            data[i] = static_cast<char>(data[i] ^ 0x5A);
    PdfBuilder pdf;
    const int image = pdf.addStream(PdfBuilder::imageDict(w, h, 1, "/DeviceGray") + c.filter, data);
    pdf.addPage(72, 86.4, "q 72 0 0 86.4 0 0 cm /Im0 Do Q",
                "<< /XObject << /Im0 " + PdfBuilder::ref(image) + " >> >>");
    const std::string bytes = pdf.finish();

    ConverterOptions drawn = options();
    drawn.takeImagesAsTheyAre = false;
    const Converted reference = convert(bytes, drawn);
    const Converted taken = convert(bytes, options());
    ASSERT_EQ(reference.pages.size(), 1u);
    ASSERT_EQ(taken.pages.size(), 1u);
    EXPECT_TRUE(IsBilevel(taken.pages[0]));
    EXPECT_EQ(taken.pages[0].width, uint32_t(w));
    EXPECT_EQ(taken.pages[0].height, uint32_t(h));
    EXPECT_EQ(taken.pages[0].pixels, reference.pages[0].pixels);
    EXPECT_GT(taken.pages[0].blackPixels, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Codings, TakeImage,
    ::testing::Values(
        ImagePage{"PlainSamples", "", false}, ImagePage{"InvertedSamples", " /Decode [1 0]", false},
        ImagePage{"GroupFour",
                  " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 300 /Rows 360 >>", true},
        ImagePage{"GroupFourDecodeInverted",
                  " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 300 >> /Decode [1 0]",
                  true},
        ImagePage{"GroupFourBlackIs1",
                  " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 300 /BlackIs1 true >>",
                  true},
        ImagePage{"DamagedGroupFour",
                  " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 300 /Rows 360 >>", true,
                  true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
