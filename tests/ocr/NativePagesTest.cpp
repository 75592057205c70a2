// A scanner's pages through the runner's converter (in the native form that
// Glyphon64 gets) and the real Glyphon64: the page image goes into the PDF
// as the scanner coded it, at its own resolution, on a page of the
// original's size, and still gets its text.
#include "JpxSamples.h"
#include "OcrTestSupport.h"
#include "PdfAChecks.h"
#include "PdfBuilder.h"
#include "TempFolder.h"
#include "converter/PDFToTiff.h"
#include "ocr/Leptonica.h"
#include "runner/converter/FaxEncoder.h"

#include <allheaders.h>
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <sstream>
#include <tiffio.h>
#include <vector>

using namespace ocrtest;

namespace {

constexpr double kWidthPt = 288, kHeightPt = 144;

TestPage wordsPage() {
    TestPage page;
    page.widthPt = kWidthPt;
    page.heightPt = kHeightPt;
    page.lines = {{24, 60, 28, "Invoice"}, {24, 110, 28, "Hamburg"}};
    return page;
}

// The folders a runner gives Glyphon64: its private cache, and the
// destination.
void MakeFolders(TempFolder& tmp) {
    tmp.mkdir("tmp/ScandorCache");
    tmp.chmod("tmp/ScandorCache", 0700);
    tmp.mkdir("out");
}

// A PDF of one page of `widthPt` x `heightPt` points that the image fills.
std::string FilledPagePdf(const std::string& entries, const std::string& data, double widthPt,
                          double heightPt) {
    PdfBuilder pdf;
    const int image = pdf.addStream(entries, data);
    pdf.addPage(widthPt, heightPt,
                "q " + std::to_string(widthPt) + " 0 0 " + std::to_string(heightPt) +
                    " 0 0 cm /Im0 Do Q",
                "<< /XObject << /Im0 " + PdfBuilder::ref(image) + " >> >>");
    return pdf.finish();
}

// `input` through the converter, native pages on, and Glyphon64 (PDF/A) to
// `dest`, as the runner hands them over; Glyphon64's exit status.
int ConvertAndRead(TempFolder& tmp, const std::string& input, const std::string& dest) {
    const std::string tiff = tmp.path("tmp/ScandorCache/0A1B2C3D.tif");
    const std::string info = tmp.path("tmp/ScandorCache/4E5F6A7B.DAT");
    ConverterOptions options;
    options.nativePages = true;
    options.spillFolder = tmp.path("tmp");
    TPDFToTiff converter(options);
    bool hasText = false;
    converter.PDFRenderFromFile(input, hasText);
    converter.SaveTiff(tiff);
    converter.SaveDocInfo(info);
    return runGlyphon(tmp.path("bin"),
                      {"Source=" + tiff, "Dest=" + dest, "Info=" + info, "PDFA=YES",
                       "PID=SCANDOR-RUN-0000000001", "I=4711"},
                      "Languages=eng\n", tmp.path("tmp"))
        .exitStatus;
}

struct ScanCase {
    const char* name;
    int dpi;
    bool jpeg; // else 1-bit CCITT Group 4
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class NativeScan : public ::testing::TestWithParam<ScanCase> {
  protected:
    void SetUp() override {
        if (!haveTool("pdftoppm") || !haveTool("pdftotext") || !haveTool("qpdf"))
            GTEST_SKIP() << "poppler-utils or qpdf is not installed";
        MakeFolders(tmp);
    }

    // The page as a scanner codes it: pdftoppm's JPEG, or its 1-bit bitmap
    // coded as Group 4.
    std::pair<std::string, std::string> scan(const ScanCase& c, int& width, int& height) {
        writeTextPdf(tmp.path("text.pdf"), {wordsPage()});
        width = static_cast<int>(kWidthPt * c.dpi / 72);
        height = static_cast<int>(kHeightPt * c.dpi / 72);
        int status = 0;
        runCommand({"pdftoppm", "-r", std::to_string(c.dpi), c.jpeg ? "-jpeg" : "-mono",
                    "-singlefile", tmp.path("text.pdf"), tmp.path("scan")},
                   &status);
        if (status != 0)
            throw std::runtime_error("pdftoppm failed");
        if (c.jpeg)
            return {PdfBuilder::imageDict(width, height, 8, "/DeviceRGB") + " /Filter /DCTDecode",
                    readFile(tmp.path("scan.jpg"))};
        // A binary PBM: a header of three fields, then rows of packed bits, 1 = black.
        const std::string pbm = readFile(tmp.path("scan.pbm"));
        size_t at = 0;
        for (int field = 0; field < 3; ++field) {
            at = pbm.find_first_not_of(" \n", at);
            at = pbm.find_first_of(" \n", at);
        }
        const std::vector<uint8_t> bits(pbm.begin() + static_cast<long>(at) + 1, pbm.end());
        std::vector<uint8_t> coded;
        EncodeFax(bits.data(), (static_cast<size_t>(width) + 7) / 8, width, height, FaxCoding{},
                  coded);
        return {PdfBuilder::imageDict(width, height, 1, "/DeviceGray") +
                    " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " +
                    std::to_string(width) + " /Rows " + std::to_string(height) + " >>",
                std::string(coded.begin(), coded.end())};
    }

    TempFolder tmp;
};

TEST_P(NativeScan, ThePdfHoldsTheScannersImageOnAPageOfTheOriginalSize) {
    const ScanCase& c = GetParam();
    int width = 0, height = 0;
    const auto [entries, data] = scan(c, width, height);
    const std::string input =
        tmp.write("scan.pdf", FilledPagePdf(entries, data, kWidthPt, kHeightPt));
    const std::string dest = tmp.path("out/scan.pdf");
    ASSERT_EQ(ConvertAndRead(tmp, input, dest), 0);

    QPDF reader;
    reader.processFile(dest.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(reader).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    QPDFObjectHandle box = pages[0].getObjectHandle().getKey("/MediaBox");
    EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), kWidthPt, 0.01);
    EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), kHeightPt, 0.01);
    std::map<std::string, QPDFObjectHandle> images = pages[0].getImages();
    ASSERT_EQ(images.size(), 1u);
    QPDFObjectHandle stream = images.begin()->second;
    QPDFObjectHandle dict = stream.getDict();
    EXPECT_EQ(dict.getKey("/Width").getIntValue(), width);
    // The scanner's coded image, byte for byte (no second JPEG generation),
    // at most packed losslessly once more.
    QPDFObjectHandle filter = dict.getKey("/Filter");
    std::shared_ptr<Buffer> coded = stream.getRawStreamData();
    if (filter.isArray()) {
        ASSERT_EQ(filter.getArrayItem(0).getName(), "/FlateDecode");
        filter = filter.getArrayItem(filter.getArrayNItems() - 1);
        Pl_Buffer out("inflated");
        Pl_Flate inflate("inflate", &out, Pl_Flate::a_inflate);
        inflate.write(coded->getBuffer(), coded->getSize());
        inflate.finish();
        coded = out.getBufferSharedPointer();
    }
    EXPECT_EQ(filter.getName(), c.jpeg ? "/DCTDecode" : "/CCITTFaxDecode");
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(coded->getBuffer()), coded->getSize()) ==
                data);

    std::string words;
    for (const FoundWord& word : extractWords(dest))
        words += word.text + " ";
    EXPECT_NE(words.find("Invoice"), std::string::npos) << words;
    EXPECT_NE(words.find("Hamburg"), std::string::npos) << words;
    // The words lie where the scan shows them, whatever its resolution.
    for (const FoundWord& word : extractWords(dest))
        if (word.text == "Invoice") {
            EXPECT_NEAR(word.xMin, 24, 6);
            EXPECT_NEAR(word.yMax, 60, 8);
        }
    EXPECT_TRUE(checkPdfA(dest).problems.empty()) << checkPdfA(dest).summary();
    int status = -1;
    runCommand({"qpdf", "--check", dest}, &status);
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Scans, NativeScan,
                         ::testing::Values(ScanCase{"ColourJpeg200Dpi", 200, true},
                                           ScanCase{"GroupFour600Dpi", 600, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A page of 2500 x 5000 inches (a /UserUnit poster that the converter drew
// at under 2 dpi to stay within its pixel limit) keeps its shape on the
// largest page PDF/A-1b allows: 7200 x 14400 points.
TEST(NativePoster, IsShrunkEvenlyToTheLargestPage) {
    if (!haveTool("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    TempFolder tmp;
    MakeFolders(tmp);
    const std::string tiffPath = tmp.path("tmp/ScandorCache/0A1B2C3D.tif");
    const std::string info = tmp.path("tmp/ScandorCache/4E5F6A7B.DAT");
    const uint32_t width = 447, height = 894;
    TIFF* tiff = TIFFOpen(tiffPath.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, width / 2500.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, height / 5000.0);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<unsigned char> rows((width + 7) / 8 * height, 0);
    for (uint32_t y = 100; y < 140; ++y)
        rows[(width + 7) / 8 * y + 20] = 0xFF; // a mark, so that the page is not blank
    ASSERT_GE(TIFFWriteEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())), 0);
    TIFFClose(tiff);
    writeInfo(info, {});

    const std::string dest = tmp.path("out/poster.pdf");
    ASSERT_LE(runGlyphon(tmp.path("bin"),
                         {"Source=" + tiffPath, "Dest=" + dest, "Info=" + info, "PDFA=YES",
                          "PID=SCANDOR-RUN-0000000001", "I=4711"},
                         "Languages=eng\n", tmp.path("tmp"))
                  .exitStatus,
              1); // a page without words may lack text
    QPDF reader;
    reader.processFile(dest.c_str());
    QPDFObjectHandle box =
        QPDFPageDocumentHelper(reader).getAllPages().at(0).getObjectHandle().getKey("/MediaBox");
    EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), 7200, 0.01);
    EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), 14400, 0.01);
    EXPECT_TRUE(checkPdfA(dest).problems.empty()) << checkPdfA(dest).summary();
}

// A scanner's colour page that a PDF holds losslessly (Flate), or as JPEG
// 2000, at 150 dpi: the PDF's page image keeps the image's pixel size, its
// resolution and every one of its pixels, as pdfimages sees it. The noisy
// photograph would take a JPEG a twentieth of its size; it keeps its
// pixels all the same.
struct LosslessCase {
    const char* name;
    bool jpx;          // else Flate
    bool photograph;   // noise over gradients, else flat areas with edges
    const char* codes; // what pdfimages shows as the image's colour
};

void PrintTo(const LosslessCase& c, std::ostream* os) {
    *os << c.name;
}

class NativeLossless : public ::testing::TestWithParam<LosslessCase> {};

std::vector<uint8_t> LosslessPicture(bool photograph, int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    uint32_t noise = 12345;
    for (size_t i = 0; i < rgb.size(); ++i) {
        const size_t pixel = i / 3, channel = i % 3;
        const int x = int(pixel % width), y = int(pixel / width);
        if (photograph) {
            noise = noise * 1103515245u + 12345u;
            rgb[i] = static_cast<uint8_t>((x * (channel + 1) + y * 2) % 200 + (noise >> 16) % 40);
        } else {
            const bool dark = (x / 9 + y / 7) % 4 == 0;
            rgb[i] = static_cast<uint8_t>(dark ? 30 + 40 * channel : 250 - x % 90 / (channel + 1));
        }
    }
    return rgb;
}

std::string Deflated(const std::vector<uint8_t>& bytes) {
    Pl_Buffer out("deflated");
    Pl_Flate deflate("deflate", &out, Pl_Flate::a_deflate);
    deflate.write(bytes.data(), bytes.size());
    deflate.finish();
    auto buffer = out.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

TEST_P(NativeLossless, ThePdfsPageImageHasTheImagesOwnSizeAndEveryPixel) {
    const LosslessCase& c = GetParam();
    if (!haveTool("pdfimages"))
        GTEST_SKIP() << "poppler-utils is not installed";
    TempFolder tmp;
    MakeFolders(tmp);
    const int width = 301, height = 203;
    const double widthPt = width * 72 / 150.0, heightPt = height * 72 / 150.0;
    const std::vector<uint8_t> rgb = LosslessPicture(c.photograph, width, height);
    const std::string input = tmp.write(
        "scan.pdf", FilledPagePdf(PdfBuilder::imageDict(width, height, 8, "/DeviceRGB") +
                                      " /Filter " + (c.jpx ? "/JPXDecode" : "/FlateDecode"),
                                  c.jpx ? EncodeJpx(rgb, width, height, 3, {}) : Deflated(rgb),
                                  widthPt, heightPt));
    const std::string dest = tmp.path("out/scan.pdf");
    ASSERT_LE(ConvertAndRead(tmp, input, dest), 1); // a page without words may lack text

    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
    int status = -1;
    std::istringstream list(runCommand({"pdfimages", "-list", dest}, &status));
    ASSERT_EQ(status, 0);
    std::string line, type, color, encoding, skip;
    std::getline(list, line);
    std::getline(list, line);
    std::vector<std::string> images;
    while (std::getline(list, line))
        if (!line.empty())
            images.push_back(line);
    ASSERT_EQ(images.size(), 1u);
    std::istringstream fields(images[0]);
    int page = 0, number = 0, imageWidth = 0, imageHeight = 0, xPpi = 0, yPpi = 0;
    fields >> page >> number >> type >> imageWidth >> imageHeight >> color >> skip >> skip >>
        encoding >> skip >> skip >> skip >> xPpi >> yPpi;
    EXPECT_EQ(type, "image");
    EXPECT_EQ(imageWidth, width) << images[0];
    EXPECT_EQ(imageHeight, height);
    EXPECT_EQ(color, c.codes) << images[0];
    EXPECT_EQ(encoding, "image") << images[0]; // Flate, not JPEG
    EXPECT_EQ(xPpi, 150);
    EXPECT_EQ(yPpi, 150);
    // Not a pixel changed on the way from the original to the PDF.
    const std::string prefix = tmp.path("stored");
    runCommand({"pdfimages", "-png", dest, prefix});
    Pix* read = pixRead((prefix + "-000.png").c_str());
    ASSERT_TRUE(read);
    glyphon::PixPtr stored(pixConvertTo32(read));
    pixDestroy(&read);
    ASSERT_EQ(pixGetWidth(stored.get()), width);
    ASSERT_EQ(pixGetHeight(stored.get()), height);
    size_t changed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            l_uint32 value = 0;
            pixGetPixel(stored.get(), x, y, &value);
            int r, g, b;
            extractRGBValues(value, &r, &g, &b);
            const uint8_t* want = &rgb[(size_t(y) * width + x) * 3];
            changed += r != want[0] || g != want[1] || b != want[2];
        }
    EXPECT_EQ(changed, 0u);
    QPDF reader;
    reader.processFile(dest.c_str());
    QPDFObjectHandle box =
        QPDFPageDocumentHelper(reader).getAllPages().at(0).getObjectHandle().getKey("/MediaBox");
    EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), widthPt, 0.01);
    EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), heightPt, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Scans, NativeLossless,
                         ::testing::Values(LosslessCase{"JpxFlatAreas", true, false, "index"},
                                           LosslessCase{"FlateFlatAreas", false, false, "index"},
                                           LosslessCase{"FlatePhotograph", false, true, "rgb"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
