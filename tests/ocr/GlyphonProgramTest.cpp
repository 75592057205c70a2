// The real Glyphon64 on TIFFs and Info files made here, as the runner would
// start it: detached from any console, with its cache folder under TMPDIR.
#include "OcrTestSupport.h"
#include "TempFolder.h"
#include "ocr/Leptonica.h"

#include <allheaders.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ocrtest;
using glyphon::PixPtr;

namespace {

// The page keeps TestPage's default size, which PageFormTest measures in the PDF as 288 by 144
// points.
TestPage wordsPage(std::vector<TextLine> lines) {
    TestPage page;
    page.lines = std::move(lines);
    return page;
}

// A page that Tesseract reads quickly and surely.
TestPage twoWordPage(const std::string& first, const std::string& second) {
    return wordsPage({{24, 60, 28, first}, {24, 110, 28, second}});
}

// Gives each test a temporary folder of its own, with the cache in tmp/ScandorCache, the output in
// out and the program in bin. A test makes its inputs, may then damage them or change the
// settings, calls run, and looks at the exit status, the PDF, the log and what is left of the
// inputs. The settings must be changed before the run, which hands them over as they are at that
// moment.
class GlyphonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's own body from running, so the folders below are not
        // missed.
        if (!haveTool("pdftoppm") || !haveTool("pdftotext"))
            GTEST_SKIP() << "poppler-utils (pdftoppm, pdftotext) is not installed";
        tmp.mkdir("tmp/ScandorCache");
        tmp.chmod("tmp/ScandorCache", 0700); // the cache is private, as the runner makes it
        tmp.mkdir("out");
    }

    std::string cacheFolder() const { return tmp.path("tmp/ScandorCache"); }
    // Many tests spell this name and the next one out as paths below tmp; a change here must be
    // made there too.
    std::string source() const { return cacheFolder() + "/0A1B2C3D.tif"; }
    std::string info() const { return cacheFolder() + "/4E5F6A7B.DAT"; }
    // The space makes a run show that a path holding one arrives as a single argument.
    std::string dest() const { return tmp.path("out/Scan 2025.pdf"); }
    std::string logFile() const { return cacheFolder() + "/Glyphon64.log"; }

    // Writes both inputs anew at their fixed names, so a test that wants one of them damaged,
    // missing or replaced by a link must change it after this call.
    void makeInputs(const std::vector<TiffPage>& pages,
                    const std::map<std::string, std::string>& infoValues = {}) {
        writeTiff(source(), pages, tmp.mkdir("render"));
        writeInfo(info(), infoValues);
    }

    // The order counts: tests change the list by position, with 0 for Source, 1 for Dest, 2 for
    // Info, 3 for PDFA and 5 for I.
    std::vector<std::string> arguments(bool pdfa = false) const {
        return {"Source=" + source(),
                "Dest=" + dest(),
                "Info=" + info(),
                std::string("PDFA=") + (pdfa ? "YES" : "NO"),
                "PID=SCANDOR-RUN-0000000001",
                "I=4711"};
    }

    // The exit statuses that the tests below expect: 0 for a complete document, 1 for a PDF that
    // lacks text or document information, 2 for a wrong call, 3 for an unusable Source, 4 for a
    // Dest folder that cannot be made, 5 for a refused cache folder or log, and 75 for a stop by
    // signal.
    int run(const std::vector<std::string>& args) {
        return runGlyphon(tmp.path("bin"), args, settings, tmp.path("tmp")).exitStatus;
    }
    int run(bool pdfa = false) { return run(arguments(pdfa)); }

    std::string logText() const { return readFile(logFile()); }

    // English alone loads in half the time; the default languages have a test of their own.
    std::string settings = "Languages=eng\n";
    TempFolder tmp;
};

// Joins the words of one page, counted from 1, with single spaces in the order they were found. A
// page that has no words, or does not exist, gives an empty text.
std::string pageWords(const std::vector<FoundWord>& words, int page) {
    std::string text;
    for (const auto& w : words)
        if (w.page == page)
            text += (text.empty() ? "" : " ") + w.text;
    return text;
}

} // namespace

TEST_F(GlyphonTest, WordsLieWhereTheImageShowsThem) {
    TestPage page = wordsPage({{30, 50, 24, "Quarterly"},
                               {150, 50, 24, "report"},
                               {30, 110, 24, "Harbour"},
                               {160, 110, 24, "office"}});
    makeInputs({{page, PageForm::G4MinIsWhite}});
    ASSERT_EQ(0, run());

    // The same words, drawn at the same places, in the text-only reference.
    std::string reference = tmp.path("reference.pdf");
    writeTextPdf(reference, {page});
    auto expected = extractWords(reference);
    auto found = extractWords(dest());
    // Checked first, so that a reference without words cannot make the comparison below pass by
    // comparing nothing.
    ASSERT_EQ(expected.size(), 4u);
    // The loop reads both lists by the same index, so they must be equally long.
    ASSERT_EQ(found.size(), expected.size()) << pageWords(found, 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(found[i].text, expected[i].text);
        // Left and right edges of the ink lie within the glyph box of the
        // reference; a few points of play for side bearings.
        EXPECT_NEAR(found[i].xMin, expected[i].xMin, 4);
        EXPECT_NEAR(found[i].xMax, expected[i].xMax, 4);
        // The baseline lies near the reference's; the heights differ by design.
        EXPECT_NEAR(found[i].yMax, expected[i].yMax, 6);
        // Rules out a box squeezed to a line. With the reference's yMax at 60, the found yMax lies
        // between 54 and 66 and yMin must be under 50, which leaves a height of more than 4
        // points.
        EXPECT_LT(found[i].yMin, expected[i].yMax - 10);
    }
}

// Each page form the converter writes comes out with its text, stored in
// its own kind, the right way round, at the size the resolution gives.
struct FormCase {
    const char* name;
    PageForm form;
    // If false, the TIFF does not say its resolution, and Glyphon64 has to assume one.
    bool resolutionTags;
    // The resolution the page is drawn at, whether or not the TIFF says so.
    int dpi;
    const char* filter;     // of the page image in the PDF
    const char* colorSpace; // of the page image in the PDF
    int bitsPerComponent;
    bool drawn = false; // marked as drawn by the converter
};

class PageFormTest : public GlyphonTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(PageFormTest, TextFoundAndImageStoredCompactly) {
    const FormCase& c = GetParam();
    TiffPage page{twoWordPage("Invoice", "Number"), c.form, c.resolutionTags, c.dpi};
    page.drawn = c.drawn;
    makeInputs({page});
    ASSERT_EQ(0, run());

    EXPECT_EQ(pageWords(extractWords(dest()), 1), "Invoice Number");

    QPDF pdf;
    pdf.processFile(dest().c_str());
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    // Without tags 300 DPI is assumed: the page keeps its size in points.
    auto box = pages[0].getObjectHandle().getKey("/MediaBox");
    // Worked for NoResolutionTags: 288 points at 400 DPI are 1600 pixels, which read at the
    // assumed 300 DPI make 384 points, that is 288 * 400 / 300. The height grows from 144 to 192
    // in the same way.
    const double scale = c.resolutionTags ? 1.0 : c.dpi / 300.0;
    EXPECT_NEAR(box.getArrayItem(2).getNumericValue(), 288 * scale, 0.5);
    EXPECT_NEAR(box.getArrayItem(3).getNumericValue(), 144 * scale, 0.5);

    auto images = pages[0].getImages();
    // One image and no more: the page is not stored twice, and begin() below has something to
    // point at.
    ASSERT_EQ(images.size(), 1u);
    auto dict = images.begin()->second.getDict();
    EXPECT_EQ(dict.getKey("/Filter").getName(), c.filter);
    // An indexed image by its family and base: "/Indexed /DeviceRGB".
    auto space = dict.getKey("/ColorSpace");
    EXPECT_EQ(space.isArray()
                  ? space.getArrayItem(0).getName() + " " + space.getArrayItem(1).getName()
                  : space.getName(),
              c.colorSpace);
    EXPECT_EQ(dict.getKey("/BitsPerComponent").getIntValue(), c.bitsPerComponent);

    // Rendered, the page is dark ink on white paper, as the scan was.
    std::string gray = runCommand({"pdftoppm", "-r", "30", "-gray", "-singlefile", dest()});
    // At 30 DPI a page of 288 by 144 points has 120 by 60 pixels, 7200 bytes of gray. A text under
    // 100 bytes means that nothing was rendered, and the mean below would divide by too little or
    // by zero.
    ASSERT_GT(gray.size(), 100u);
    // A binary PGM begins with three lines: the format, the width and height, and the largest
    // value. The loop stops just behind the third line break, so header is the index of the first
    // pixel.
    size_t header = 0;
    for (int newlines = 0; header < gray.size() && newlines < 3; ++header)
        newlines += gray[header] == '\n';
    // The mean brightness tells the two cases apart. If a tenth of the page were black ink on
    // white, it would be about 229; the same page inverted would come to about 25.
    long long sum = 0;
    for (size_t i = header; i < gray.size(); ++i)
        sum += static_cast<unsigned char>(gray[i]);
    EXPECT_GT(sum / static_cast<long long>(gray.size() - header), 200) << "page looks inverted";
}

// GrayAsRgb and GrayDrawn have the same TIFF form, and the drawn mark alone turns 8-bit Flate into
// 1-bit fax coding; a colour page ends up indexed with or without the mark. NoResolutionTags uses
// 400 DPI because at 300 the assumed value would equal the real one and a wrong scale would not
// show.
INSTANTIATE_TEST_SUITE_P(
    ConverterForms, PageFormTest,
    ::testing::Values(FormCase{"G4MinIsWhite", PageForm::G4MinIsWhite, true, 300, "/CCITTFaxDecode",
                               "/DeviceGray", 1},
                      FormCase{"G4MinIsBlack", PageForm::G4MinIsBlack, true, 300, "/CCITTFaxDecode",
                               "/DeviceGray", 1},
                      FormCase{"GrayAsRgb", PageForm::RgbLzwGray, true, 300, "/FlateDecode",
                               "/DeviceGray", 8},
                      FormCase{"Colour", PageForm::RgbLzwColour, true, 300, "/FlateDecode",
                               "/Indexed /DeviceRGB", 8},
                      FormCase{"GrayDrawn", PageForm::RgbLzwGray, true, 300, "/CCITTFaxDecode",
                               "/DeviceGray", 1, true},
                      FormCase{"ColourDrawn", PageForm::RgbLzwColour, true, 300, "/FlateDecode",
                               "/Indexed /DeviceRGB", 8, true},
                      FormCase{"NoResolutionTags", PageForm::G4MinIsWhite, false, 400,
                               "/CCITTFaxDecode", "/DeviceGray", 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A marker's yellow is dark in the blue channel: read channel by channel,
// the line under it turns into a black bar and its words are lost.
TEST_F(GlyphonTest, AHighlightedLineOfAColourPageIsRead) {
    makeInputs({{twoWordPage("Invoice", "Number"), PageForm::RgbLzwHighlighted}});
    ASSERT_EQ(0, run());
    EXPECT_EQ(pageWords(extractWords(dest()), 1), "Invoice Number");
}

// A drawn colour page is stored as an indexed image: no pixel of it moves
// further than a scanner's noise, and paper and ink not at all.
TEST_F(GlyphonTest, ADrawnColourPageIsStoredIndexedAndWithinTheNoiseOfItsPixels) {
    // SetUp asks for pdftoppm and pdftotext but not for this third tool.
    if (!haveTool("pdfimages"))
        GTEST_SKIP() << "poppler-utils (pdfimages) is not installed";
    TiffPage page{twoWordPage("Invoice", "Number"), PageForm::RgbLzwColour};
    page.drawn = true;
    makeInputs({page});
    PixPtr drawn(pixRead(source().c_str())); // read before Glyphon64 takes the TIFF away
    ASSERT_TRUE(drawn);
    // The pixels are taken apart into red, green and blue below, which needs the 32-bit form.
    ASSERT_EQ(pixGetDepth(drawn.get()), 32);
    ASSERT_EQ(0, run());

    const std::string prefix = tmp.path("stored");
    runCommand({"pdfimages", "-png", dest(), prefix});
    // pdfimages numbers the images it extracts from 000, so this is the first one, the page
    // itself.
    PixPtr stored(pixRead((prefix + "-000.png").c_str()));
    ASSERT_TRUE(stored);
    // Equal sizes let the loop compare the two images at the same x and y.
    ASSERT_EQ(pixGetWidth(stored.get()), pixGetWidth(drawn.get()));
    ASSERT_EQ(pixGetHeight(stored.get()), pixGetHeight(drawn.get()));
    // An indexed image may come back with a palette or fewer bits a pixel; as 32-bit pixels both
    // sides can be compared by channel.
    PixPtr storedRgb(pixConvertTo32(stored.get()));
    int most = 0;
    std::size_t moved = 0, paperOrInkMoved = 0;
    for (int y = 0; y < pixGetHeight(drawn.get()); ++y)
        for (int x = 0; x < pixGetWidth(drawn.get()); ++x) {
            l_uint32 before = 0, after = 0;
            pixGetPixel(drawn.get(), x, y, &before);
            pixGetPixel(storedRgb.get(), x, y, &after);
            int r0, g0, b0, r1, g1, b1;
            extractRGBValues(before, &r0, &g0, &b0);
            extractRGBValues(after, &r1, &g1, &b1);
            // The change of a pixel is that of its worst channel: from (200, 100, 50) to (203, 98,
            // 50) it is 3.
            const int change = std::max({std::abs(r0 - r1), std::abs(g0 - g1), std::abs(b0 - b1)});
            most = std::max(most, change);
            moved += change > 0;
            // Leptonica keeps red, green and blue in the upper three bytes, so the shift drops the
            // lowest byte, which is no colour. Pure white is then 0xFFFFFF and pure black 0.
            paperOrInkMoved += change > 0 && (before >> 8 == 0xFFFFFF || before >> 8 == 0);
        }
    EXPECT_LE(most, 6);
    EXPECT_EQ(paperOrInkMoved, 0u);
    // Fewer than one pixel in twenty may change: on a page of 1200 by 600 pixels, fewer than
    // 36000.
    EXPECT_LT(moved,
              static_cast<std::size_t>(pixGetWidth(drawn.get())) * pixGetHeight(drawn.get()) / 20);
}

// A page of a few flat colours takes 1, 2 or 4 bits a pixel, and a reader
// shows the very colours, rows ending inside a byte included.
TEST_F(GlyphonTest, APageOfFewColoursIsStoredInFewBitsAndReadBackExactly) {
    if (!haveTool("pdfimages"))
        GTEST_SKIP() << "poppler-utils (pdfimages) is not installed";
    // Written in Leptonica's pixel layout, red in the highest byte and the lowest left at 0. A
    // case with n colours uses the first n entries, so white is in each of them.
    const l_uint32 palette[] = {0xFFFFFF00, 0x10204000, 0xC0302000, 0x20A02000, 0xF0D01000};
    struct Case {
        int colours;
        // The smallest of the widths 1, 2 and 4 that can number the colours: 3 colours need 2
        // bits, and 5 would need 3 and so take 4.
        int bits;
    } cases[] = {{2, 1}, {3, 2}, {5, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        // With 301 pixels a row ends inside a byte at each width: 301 bits are 37 bytes and 5
        // bits, 602 bits are 75 bytes and 2 bits, and 1204 bits are 150 bytes and 4 bits.
        PixPtr page(pixCreate(301, 150, 32));
        pixSetResolution(page.get(), 300, 300);
        // Paints blocks of 23 by 31 pixels whose colour moves on by one with each block to the
        // right or down. The pixel at x 50, y 40 has the sum 2 + 1 = 3, which with three colours
        // is entry 0, white.
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 301; ++x)
                pixSetPixel(page.get(), x, y, palette[(x / 23 + y / 31) % c.colours]);
        ASSERT_EQ(pixWriteTiff(source().c_str(), page.get(), IFF_TIFF_LZW, "w"), 0);
        // A complete run takes its inputs away, so each round writes them again.
        writeInfo(info(), {});
        // A PDF left from the round before would be renamed aside by the next run and stay in the
        // folder.
        std::filesystem::remove(dest());
        ASSERT_LE(run(), 1); // a page without words may lack text

        const std::string list = runCommand({"pdfimages", "-list", dest()});
        // The columns looked for are the colour kind, the number of components and the bits of
        // each. An indexed pixel is one palette number, hence one component. The spaces are part
        // of the tool's column layout.
        EXPECT_NE(list.find("index   1   " + std::to_string(c.bits)), std::string::npos) << list;
        // Drawn pixel for pixel (pdfimages writes a 1-bit image as black and
        // white, whatever its palette); the reader smooths the edges between
        // the blocks of 1- and 2-bit images, so those pixels are not compared.
        const std::string prefix = tmp.path("shown");
        // Scaled to exactly the image's size, so that one rendered pixel stands for one stored
        // pixel.
        runCommand({"pdftoppm", "-scale-to-x", "301", "-scale-to-y", "150", "-png", "-singlefile",
                    dest(), prefix});
        PixPtr stored(pixRead((prefix + ".png").c_str()));
        ASSERT_TRUE(stored);
        ASSERT_EQ(pixGetWidth(stored.get()), 301);
        ASSERT_EQ(pixGetHeight(stored.get()), 150);
        PixPtr storedRgb(pixConvertTo32(stored.get()));
        std::size_t changed = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 301; ++x) {
                // Leaves out the first and last column and row of each block: columns 22 and 23
                // lie on either side of the first upright edge, rows 30 and 31 on either side of
                // the first level one.
                if (x % 23 == 0 || x % 23 == 22 || y % 31 == 0 || y % 31 == 30)
                    continue;
                l_uint32 before = 0, after = 0;
                pixGetPixel(page.get(), x, y, &before);
                pixGetPixel(storedRgb.get(), x, y, &after);
                changed += before >> 8 != after >> 8;
            }
        EXPECT_EQ(changed, 0u);
    }
}

// Four pages for three places means that one has to wait, and the pages differ in form, so they
// need not finish in the order they began. The PDF must follow the order of the TIFF all the same.
TEST_F(GlyphonTest, PagesKeepTheirOrderAcrossParallelRecognition) {
    settings += "PagesAtOnce=3\n";
    makeInputs({{twoWordPage("Alpha", "One")},
                {twoWordPage("Bravo", "Two"), PageForm::RgbLzwGray},
                {twoWordPage("Charlie", "Three"), PageForm::G4MinIsBlack},
                {twoWordPage("Delta", "Four")}});
    ASSERT_EQ(0, run());

    auto words = extractWords(dest());
    EXPECT_EQ(pageWords(words, 1), "Alpha One");
    EXPECT_EQ(pageWords(words, 2), "Bravo Two");
    EXPECT_EQ(pageWords(words, 3), "Charlie Three");
    EXPECT_EQ(pageWords(words, 4), "Delta Four");
    // No words on a fifth page; that there is no fifth page at all is checked below.
    EXPECT_EQ(pageWords(words, 5), "");
    QPDF pdf;
    pdf.processFile(dest().c_str());
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 4u);
}

TEST_F(GlyphonTest, DefaultLanguagesReadGermanLetters) {
    settings.clear(); // deu+eng
    // The doubled backslash hands the octal codes on as escapes: 337 is 223 and 366 is 246, the
    // letters ß and ö in Latin-1. The text read back is compared as UTF-8.
    makeInputs({{wordsPage({{24, 60, 28, "Stra\\337e"}, {24, 110, 28, "Gr\\366\\337e"}})}});
    ASSERT_EQ(0, run());
    EXPECT_EQ(pageWords(extractWords(dest()), 1), "Straße Größe");
}

TEST_F(GlyphonTest, DocumentInformationComesFromTheInfoFile) {
    // Umlauts, an ampersand, a semicolon and a time zone with apostrophes check that the values
    // survive the way through the Info file into PDF strings.
    makeInputs({{twoWordPage("Hello", "World")}}, {{"Title", "Übersicht Größe 2025"},
                                                   {"Company", "Müller & Söhne GmbH"},
                                                   {"CreationDate", "D:20250301120000+01'00'"},
                                                   {"Creator", "Scanner ÄÖÜ"},
                                                   {"Author", "Jürgen Weiß"},
                                                   {"Subject", "Jahresabschluss"},
                                                   {"Keywords", "Bilanz; Prüfung"}});
    ASSERT_EQ(0, run());

    // getUTF8Value turns a PDF string into UTF-8 whichever encoding it is stored in, so the test
    // does not fix that encoding.
    QPDF pdf;
    pdf.processFile(dest().c_str());
    auto info = pdf.getTrailer().getKey("/Info");
    // This value and /ModDate are not among those given to the Info file; the program adds them
    // itself.
    EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), "Vellmark Scandor Pro");
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Übersicht Größe 2025");
    EXPECT_EQ(info.getKey("/Company").getUTF8Value(), "Müller & Söhne GmbH");
    EXPECT_EQ(info.getKey("/CreationDate").getUTF8Value(), "D:20250301120000+01'00'");
    EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Scanner ÄÖÜ");
    EXPECT_EQ(info.getKey("/Author").getUTF8Value(), "Jürgen Weiß");
    EXPECT_EQ(info.getKey("/Subject").getUTF8Value(), "Jahresabschluss");
    EXPECT_EQ(info.getKey("/Keywords").getUTF8Value(), "Bilanz; Prüfung");
    // The time of the run differs each time, so the test asks just for a string.
    EXPECT_TRUE(info.getKey("/ModDate").isString());
}

TEST_F(GlyphonTest, ExistingDestIsRenamedAsideNotOverwritten) {
    // With #001 already taken, the first free number is 002. A program that did not look would
    // overwrite the older document.
    tmp.write("out/Scan 2025.pdf", "first document");
    tmp.write("out/Scan 2025 #001.pdf", "older document");
    makeInputs({{twoWordPage("Hello", "World")}});
    ASSERT_EQ(0, run());

    EXPECT_EQ(tmp.read("out/Scan 2025 #001.pdf"), "older document");
    EXPECT_EQ(tmp.read("out/Scan 2025 #002.pdf"), "first document");
    // The wanted name now belongs to the new document: a PDF begins with these five characters,
    // the text written above does not.
    EXPECT_EQ(tmp.read("out/Scan 2025.pdf").substr(0, 5), "%PDF-");
    EXPECT_NE(logText().find("renamed to " + tmp.path("out/Scan 2025 #002.pdf")), std::string::npos)
        << logText();
    // Nothing half-written is left beside them.
    auto entries = std::distance(std::filesystem::directory_iterator(tmp.path("out")),
                                 std::filesystem::directory_iterator());
    // The two documents from before and the new PDF. A temporary file left behind would make four.
    EXPECT_EQ(entries, 3);
}

TEST_F(GlyphonTest, MissingDestFolderIsCreated) {
    makeInputs({{twoWordPage("Hello", "World")}});
    auto args = arguments();
    // Two folder levels are missing here, one of them with an umlaut in its name.
    args[1] = "Dest=" + tmp.path("out/2025/März/a.pdf");
    ASSERT_EQ(0, run(args));
    EXPECT_TRUE(tmp.exists("out/2025/März/a.pdf"));
}

TEST_F(GlyphonTest, SuccessRemovesTheCacheFilesAndLogsOneLine) {
    // Two pages, so that the page count in the log can be told from a fixed 1.
    makeInputs({{twoWordPage("Hello", "World")}, {twoWordPage("Second", "Page")}});
    ASSERT_EQ(0, run());
    EXPECT_FALSE(tmp.exists("tmp/ScandorCache/0A1B2C3D.tif"));
    EXPECT_FALSE(tmp.exists("tmp/ScandorCache/4E5F6A7B.DAT"));

    std::string log = logText();
    // Each log line ends in a line break, so one break means one line for the whole run.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // The parts are looked for one by one, so their order in the line is free. The time taken
    // varies, therefore just the unit behind it is checked.
    for (const std::string& part :
         std::vector<std::string>{"I=4711", "PID=SCANDOR-RUN-0000000001", "Dest=" + dest(),
                                  "2 pages", " s, ", "PDF written"})
        EXPECT_NE(log.find(part), std::string::npos) << part << " missing in: " << log;
}

// Inputs that cannot become a document: nothing appears at Dest, the
// inputs stay for another attempt, and the log says why.
struct DamageCase {
    const char* name;
    // Gets the bytes of a good two-page TIFF and returns those to put in its place. A plain
    // function pointer is enough, since the lambdas below capture nothing.
    std::string (*damage)(const std::string& tiffBytes);
};

class DamagedSourceTest : public GlyphonTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedSourceTest, NothingWrittenInputsKept) {
    // Both inputs are good at first and then the TIFF alone is replaced, so a failure comes from
    // the Source and not from the Info file.
    makeInputs({{twoWordPage("Hello", "World")}, {twoWordPage("Second", "Page")}});
    std::string damaged = GetParam().damage(readFile(source()));
    tmp.write("tmp/ScandorCache/0A1B2C3D.tif", damaged);

    EXPECT_EQ(3, run());
    EXPECT_FALSE(tmp.exists("out/Scan 2025.pdf"));
    // Wider than the check before it: a temporary file under another name would show here too.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path("out")));
    // The kept Source must be byte for byte what was put there, not merely exist.
    EXPECT_EQ(tmp.read("tmp/ScandorCache/0A1B2C3D.tif"), damaged);
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/4E5F6A7B.DAT"));
    std::string log = logText();
    EXPECT_NE(log.find("failed"), std::string::npos) << log;
    EXPECT_NE(log.find(source()), std::string::npos) << log;
    EXPECT_NE(log.find("Source and Info kept"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedSourceTest,
    ::testing::Values(
        DamageCase{"NotATiff",
                   [](const std::string&) { return std::string("%PDF-1.4 not a tiff"); }},
        DamageCase{"Empty", [](const std::string&) { return std::string(); }},
        // The image data of the pages cut off: the directories (at the
        // end, where libtiff writes them) are gone as well.
        DamageCase{"Truncated", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        // Directories intact, the coded lines of every page replaced by
        // noise that is no valid G4.
        DamageCase{"GarbledData",
                   [](const std::string& b) {
                       std::string d = b;
                       // The fixed start value gives the same noise in each run, so a failure can
                       // be repeated.
                       unsigned state = 12345;
                       // Starts behind the 8 bytes of the TIFF header and stops at three quarters,
                       // short of the directories at the end. In a file of 4000 bytes, bytes 8 to
                       // 2999 are replaced.
                       for (size_t i = 8; i < d.size() * 3 / 4; ++i) {
                           // A linear congruential generator; unsigned arithmetic wraps round by
                           // the rules of the language. The highest byte is used because the low
                           // bits of such a generator repeat after a short time.
                           state = state * 1103515245u + 12345u;
                           d[i] = static_cast<char>(state >> 24);
                       }
                       return d;
                   }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(GlyphonTest, MissingSourceFailsClearly) {
    // The Info file alone is made, so the missing TIFF is the one thing wrong with the call.
    writeInfo(info(), {});
    EXPECT_EQ(3, run());
    EXPECT_FALSE(tmp.exists("out/Scan 2025.pdf"));
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/4E5F6A7B.DAT"));
    EXPECT_NE(logText().find("cannot open the TIFF " + source()), std::string::npos) << logText();
}

TEST_F(GlyphonTest, MissingLanguageGivesPdfWithoutTextAndKeepsInputs) {
    // English is there but xyz is not. The two are loaded as one set, so the missing one costs the
    // text of both.
    settings = "Languages=eng+xyz\n";
    makeInputs({{twoWordPage("Hello", "World")}, {twoWordPage("Second", "Page")}});
    EXPECT_EQ(1, run());

    QPDF pdf;
    pdf.processFile(dest().c_str());
    // The pages are there as images even though none of them has text.
    EXPECT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), 2u);
    EXPECT_TRUE(extractWords(dest()).empty());
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/0A1B2C3D.tif"));
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/4E5F6A7B.DAT"));
    std::string log = logText();
    // Neighbouring pages that failed for the same reason share one entry, here pages 1-2.
    EXPECT_NE(log.find("pages 1-2: the language data \"eng+xyz\" cannot be loaded"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("2 of them without text"), std::string::npos) << log;
}

TEST_F(GlyphonTest, PageOverTheTimeLimitGoesInWithoutText) {
    // The limit is in seconds, so this is one millisecond.
    settings += "PageTimeLimit=0.001\n";
    // A page with many words takes the engine well over a millisecond.
    TestPage busy;
    // Ten lines, 27 points apart from 25 to 268, need a page larger than the default one.
    busy.widthPt = 612;
    busy.heightPt = 300;
    for (int i = 0; i < 10; ++i)
        busy.lines.push_back(
            {20, 25.0 + 27 * i, 20, "The quick brown fox jumps over the lazy dog"});
    makeInputs({{busy}});
    EXPECT_EQ(1, run());
    EXPECT_TRUE(tmp.exists("out/Scan 2025.pdf"));
    EXPECT_TRUE(extractWords(dest()).empty());
    EXPECT_NE(logText().find("page 1: recognition stopped at the time limit"), std::string::npos)
        << logText();
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/0A1B2C3D.tif"));
}

TEST_F(GlyphonTest, UnreadableInfoFileStillGivesTheDocument) {
    makeInputs({{twoWordPage("Hello", "World")}});
    // Unlike a missing Source, which ends with status 3 and no PDF, a missing Info file costs the
    // document information but not the text. The Source is kept all the same.
    std::filesystem::remove(info());
    EXPECT_EQ(1, run());
    EXPECT_EQ(pageWords(extractWords(dest()), 1), "Hello World");
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/0A1B2C3D.tif"));
    EXPECT_NE(logText().find("cannot open the document information"), std::string::npos);
}

// Wrong calls: exit status 2, the reason in the log beside the Source,
// and nothing touched.
struct CallCase {
    const char* name;
    // Gets the arguments of a correct call and returns the wrong list to call with.
    std::vector<std::string> (*edit)(std::vector<std::string>);
    const char* logged;
};

class WrongCallTest : public GlyphonTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(WrongCallTest, RefusedWithReasonInLog) {
    // The inputs are good, so the refusal can come from the arguments alone.
    makeInputs({{twoWordPage("Hello", "World")}});
    EXPECT_EQ(2, run(GetParam().edit(arguments())));
    EXPECT_FALSE(tmp.exists("out/Scan 2025.pdf"));
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/0A1B2C3D.tif"));
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/4E5F6A7B.DAT"));
    EXPECT_NE(logText().find(GetParam().logged), std::string::npos) << logText();
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WrongCallTest,
    ::testing::Values(CallCase{"MissingInfo",
                               [](auto a) {
                                   // Position 2 is Info. The log names the argument in capitals,
                                   // although the call writes it as Info=.
                                   a.erase(a.begin() + 2);
                                   return a;
                               },
                               "missing argument INFO="},
                      CallCase{"MissingDest",
                               [](auto a) {
                                   a.erase(a.begin() + 1);
                                   return a;
                               },
                               "missing argument DEST="},
                      CallCase{"Unknown",
                               [](auto a) {
                                   a.push_back("Mode=fast");
                                   return a;
                               },
                               "unknown argument \"Mode=fast\""},
                      CallCase{"Twice",
                               [](auto a) {
                                   // The list already says PDFA=NO, so a second mention is refused
                                   // even when both agree.
                                   a.push_back("PDFA=NO");
                                   return a;
                               },
                               "argument PDFA given twice"},
                      CallCase{"BadPdfa",
                               [](auto a) {
                                   a[3] = "PDFA=1";
                                   return a;
                               },
                               "PDFA= must be YES or NO"},
                      CallCase{"BadProcess",
                               [](auto a) {
                                   // A number followed by a letter: reading the digits and
                                   // ignoring the rest would let this pass.
                                   a[5] = "I=12x";
                                   return a;
                               },
                               "I= must be a process number"},
                      // The Windows form's quotes would make one argument of two.
                      CallCase{"OneString",
                               [](auto a) {
                                   // Source then has the value "<path> Dest=<path>" and no
                                   // argument begins with Dest=. The log must name the missing
                                   // Dest rather than a TIFF that cannot be found.
                                   a[0] = a[0] + " " + a[1];
                                   a.erase(a.begin() + 1);
                                   return a;
                               },
                               "missing argument DEST="}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(GlyphonTest, WithoutSourceArgumentTheLogGoesToTheCacheFolder) {
    // With no Source there is no folder beside it for the log. The cache folder is found from
    // TMPDIR instead, and logText reads it there.
    EXPECT_EQ(2, run({"Dest=" + dest()}));
    EXPECT_NE(logText().find("missing argument SOURCE="), std::string::npos);
}

// Two documents at once on a machine with one page slot: their
// recognitions never overlap.
TEST_F(GlyphonTest, OneSlotMeansOnePageAtATimeAcrossProcesses) {
    const std::string trace = tmp.path("trace.txt");
    settings += "PagesAtOnce=1\nPageTrace=" + trace + "\n";
    // Installed once, with the settings complete, because both programs start from this folder and
    // startGlyphon takes no settings.
    installGlyphon(tmp.path("bin"), settings);
    makeInputs({{twoWordPage("Alpha", "One")},
                {twoWordPage("Bravo", "Two")},
                {twoWordPage("Charlie", "Three")}});
    // Each program removes its own inputs when it is done, so the second needs copies; with shared
    // files one program could take them from the other.
    std::filesystem::copy_file(source(), cacheFolder() + "/second.tif");
    writeInfo(cacheFolder() + "/second.DAT", {});

    auto second = arguments();
    second[0] = "Source=" + cacheFolder() + "/second.tif";
    second[1] = "Dest=" + tmp.path("out/second.pdf");
    second[2] = "Info=" + cacheFolder() + "/second.DAT";
    // The test holds the machine's only slot first: nobody may recognise.
    int slot = ::open((cacheFolder() + "/Glyphon64-slot-0.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // An flock lock belongs to the open file, so it holds off other processes until this
    // descriptor is closed. O_CLOEXEC keeps the started programs from inheriting the descriptor,
    // which would hold the lock beyond the close below.
    ASSERT_EQ(::flock(slot, LOCK_EX), 0);
    int a = startGlyphon(tmp.path("bin"), arguments(), tmp.path("tmp"));
    int b = startGlyphon(tmp.path("bin"), second, tmp.path("tmp"));
    // Gives both programs time to start and reach the slot. On a slow machine they may not get
    // that far, which makes the check below weaker but does not fail it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(std::filesystem::exists(trace)) << "recognised while the slot was taken";
    ::close(slot);
    EXPECT_EQ(0, waitGlyphon(a));
    EXPECT_EQ(0, waitGlyphon(b));

    // One line of the trace: which process recognised which page, and from when to when.
    struct Span {
        long pid;
        int page;
        long long start, end;
    };
    std::vector<Span> spans;
    std::istringstream lines(readFile(trace));
    Span s{};
    // Reading ends at the first line that does not give four numbers; the count of six, three
    // pages from each program, would then show the loss.
    while (lines >> s.pid >> s.page >> s.start >> s.end)
        spans.push_back(s);
    ASSERT_EQ(spans.size(), 6u) << readFile(trace);
    std::sort(spans.begin(), spans.end(), [](auto& x, auto& y) { return x.start < y.start; });
    // Sorted by start, it is enough to compare neighbours: if each span ends before the next
    // begins, no two of them overlap. Touching is allowed, as in 100 to 200 followed by 200 to
    // 300.
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].end, spans[i].start) << "pages overlap";
    // Both processes were there at the same time: the spans interleave or
    // one waited, but both wrote all their pages.
    EXPECT_EQ(
        std::count_if(spans.begin(), spans.end(), [&](auto& x) { return x.pid == spans[0].pid; }),
        3);
    // The last page of the second document has its own words, so waiting for the slot neither lost
    // nor mixed up a page.
    EXPECT_EQ(pageWords(extractWords(tmp.path("out/second.pdf")), 3), "Charlie Three");
}

TEST_F(GlyphonTest, StoppedProgramLeavesNoHalfWrittenFile) {
    // With a single slot, the lock taken below is enough to hold the program before its first
    // page.
    settings += "PagesAtOnce=1\n";
    installGlyphon(tmp.path("bin"), settings);
    makeInputs({{twoWordPage("Hello", "World")}});
    int slot = ::open((cacheFolder() + "/Glyphon64-slot-0.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_EQ(::flock(slot, LOCK_EX), 0);
    int pid = startGlyphon(tmp.path("bin"), arguments(), tmp.path("tmp"));
    // The output file is open while the program waits for the slot.
    for (int i = 0; i < 200 && std::filesystem::is_empty(tmp.path("out")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop waits at most 200 times 50 ms, ten seconds. If no file has appeared by then the
    // test ends here, since a stop before the file exists would prove nothing about removing it.
    ASSERT_FALSE(std::filesystem::is_empty(tmp.path("out")));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitGlyphon(pid), 75); // stopped: worth another attempt
    ::close(slot);
    // The file seen above is gone again, under whatever name it was being written.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path("out")));
    // Signal 15 is the SIGTERM sent above.
    EXPECT_NE(logText().find("stopped by signal 15; nothing written, Source and Info kept"),
              std::string::npos)
        << logText();
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/0A1B2C3D.tif"));
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/4E5F6A7B.DAT"));
}

TEST_F(GlyphonTest, UnwritableDestFailsBeforeRecognisingAndKeepsInputs) {
    // A file where the Dest folder should be: no folder can be made there,
    // not even by root.
    tmp.write("out/blocked", "a file");
    makeInputs({{twoWordPage("Hello", "World")}});
    auto args = arguments();
    args[1] = "Dest=" + tmp.path("out/blocked/a.pdf");
    EXPECT_EQ(4, run(args));
    // The file that stands in the way must be neither replaced nor removed to make room for the
    // folder.
    EXPECT_EQ(tmp.read("out/blocked"), "a file");
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/0A1B2C3D.tif"));
    EXPECT_TRUE(tmp.exists("tmp/ScandorCache/4E5F6A7B.DAT"));
    EXPECT_NE(logText().find("cannot create the folder " + tmp.path("out/blocked")),
              std::string::npos)
        << logText();
}

// A machine where others share /tmp: whatever is not the running user's
// alone, or is a link where a file belongs, is neither written through nor
// read through. Nothing appears at Dest and nothing changes outside.
struct SharedMachineCase {
    const char* name;
    void (*prepare)(const TempFolder& tmp); // after the inputs are made
    int status;
    const char* logged; // in the log in the cache folder; null: no log there
};

class SharedMachineTest : public GlyphonTest,
                          public ::testing::WithParamInterface<SharedMachineCase> {
  protected:
    // Everything below "outside", contents included, as one text.
    std::string outsideState() const {
        // One line per entry, path and contents: a new, missing or renamed file shows by its path,
        // a changed one by its contents. Folders add their path alone; rights and times are not
        // compared.
        std::string state;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.path("outside")))
            state += entry.path().string() + "=" +
                     (entry.is_regular_file() ? readFile(entry.path().string()) : "") + "\n";
        return state;
    }
};

TEST_P(SharedMachineTest, NothingWrittenThroughAndTheReasonGiven) {
    tmp.write("outside/victim.txt", "not to be touched");
    // With this folder private, the rights of what a link leads to give no cause for a refusal;
    // the link itself remains as the cause.
    tmp.chmod("outside", 0700);
    makeInputs({{twoWordPage("Hello", "World")}});
    GetParam().prepare(tmp);
    // Taken after prepare, which may itself move files to the outside folder, so that a difference
    // later comes from the program.
    const std::string before = outsideState();

    EXPECT_EQ(GetParam().status, run());
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path("out")));
    EXPECT_EQ(outsideState(), before);
    if (GetParam().logged) {
        EXPECT_NE(logText().find(GetParam().logged), std::string::npos) << logText();
    } else {
        // symlink_status looks at the name itself and does not follow a link there. Either no log
        // exists, or the name is still the planted link, and what that link points to is covered
        // by the comparison above.
        const auto status = std::filesystem::symlink_status(logFile());
        EXPECT_TRUE(!std::filesystem::exists(status) || std::filesystem::is_symlink(status))
            << "a log was written in a folder that failed the check";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Planted, SharedMachineTest,
    ::testing::Values(
        SharedMachineCase{"CacheIsALink",
                          [](const TempFolder& folder) {
                              // A private folder, but not at the name: the
                              // link's owner could point it anywhere.
                              std::filesystem::rename(folder.path("tmp/ScandorCache"),
                                                      folder.path("outside/cache"));
                              // The path still leads to the real folder with the inputs in it, so
                              // a program that merely opened its files would notice nothing.
                              std::filesystem::create_symlink(folder.path("outside/cache"),
                                                              folder.path("tmp/ScandorCache"));
                          },
                          5, nullptr},
        SharedMachineCase{"CacheOpenToEveryone",
                          [](const TempFolder& folder) { folder.chmod("tmp/ScandorCache", 0777); },
                          5, nullptr},
        SharedMachineCase{"LogIsALinkToAFileOutside",
                          [](const TempFolder& folder) {
                              // The target exists and can be written, so a log line sent through
                              // the link would change victim.txt and show in outsideState.
                              std::filesystem::create_symlink(
                                  folder.path("outside/victim.txt"),
                                  folder.path("tmp/ScandorCache/Glyphon64.log"));
                          },
                          5, nullptr},
        SharedMachineCase{"SourceIsALinkToATiffOutside",
                          [](const TempFolder& folder) {
                              // The TIFF behind the link is the good one made before, so the link
                              // is the reason for the refusal and not the image. The cache folder
                              // itself passes the check, and so this case has a log to look into.
                              std::filesystem::rename(folder.path("tmp/ScandorCache/0A1B2C3D.tif"),
                                                      folder.path("outside/real.tif"));
                              std::filesystem::create_symlink(
                                  folder.path("outside/real.tif"),
                                  folder.path("tmp/ScandorCache/0A1B2C3D.tif"));
                          },
                          3, "is a symbolic link"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(GlyphonTest, ControlCharactersInNamesStayInsideTheirLogLine) {
    makeInputs({{twoWordPage("Hello", "World")}});
    auto args = arguments();
    // A line break and an escape character are allowed in file names here. Written raw, the first
    // would split the log line and the second would begin a sequence that clears a terminal's
    // screen.
    args[1] = "Dest=" + tmp.path("out/two\nlines\x1b[2J.pdf");
    ASSERT_EQ(0, run(args));
    std::string log = logText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    // The log shows both characters as visible text, a backslash followed by n or x1b, so the name
    // can still be recognised.
    EXPECT_NE(log.find("Dest=" + tmp.path("out/two\\nlines\\x1b[2J.pdf")), std::string::npos)
        << log;
}

// The runner sets the umask so that the output has no more rights than the
// document it came from; the cache files are the user's alone whatever the
// umask.
struct UmaskCase {
    const char* name;
    mode_t umask;
    // The rights left when the umask is taken from 0666: 022 leaves 0644, 077 leaves 0600 and 0
    // leaves 0666.
    mode_t destMode;
};

class UmaskTest : public GlyphonTest, public ::testing::WithParamInterface<UmaskCase> {};

TEST_P(UmaskTest, DestFollowsTheUmaskCacheFilesArePrivate) {
    makeInputs({{twoWordPage("Hello", "World")}});
    // The umask belongs to the whole process and passes to the programs it starts, so it is set
    // just around the run, after the inputs are made.
    const mode_t previous = ::umask(GetParam().umask);
    const int status = run();
    ::umask(previous);
    // Checked after the old umask is back, because a failed ASSERT leaves the test at once and
    // would otherwise pass the changed umask on to the tests that follow.
    ASSERT_EQ(0, status);
    // lstat describes the name itself, so a link would not be mistaken for its target. The mask
    // cuts off the file type and keeps the rights. A missing file fails here and gives 0, which
    // matches none of the expected modes.
    auto mode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(dest()), GetParam().destMode);
    // The Open case is the telling one: with a umask of 0, a file made with the usual 0666 would
    // be open to everyone, so 0600 must come from the program itself.
    EXPECT_EQ(mode(logFile()), 0600u);
    EXPECT_EQ(mode(cacheFolder() + "/Glyphon64-slot-0.lock"), 0600u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, UmaskTest,
                         ::testing::Values(UmaskCase{"Private", 077, 0600},
                                           UmaskCase{"Usual", 022, 0644},
                                           UmaskCase{"Open", 0, 0666}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });
