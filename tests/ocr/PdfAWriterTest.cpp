// The PDF/A writer on its own, without the text engine: pages and document
// information made here, the file read back by qpdf, pdftotext and the
// independent PDF/A checks.
#include "ocr/PdfAWriter.h"
#include "ocr/DocumentInfo.h"
#include "ocr/Settings.h"

#include "OcrTestSupport.h"
#include "PdfAChecks.h"
#include "TempFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

using namespace glyphon;
using namespace ocrtest;

namespace {

// Both paths are the defaults of a plain Settings object; SetUp checks that the two files exist
// before a test uses them.
const std::string kFont = Settings{}.languageData + "/pdf.ttf";
const std::string kProfile = Settings{}.colorProfile;

// One white pixel, Flate-compressed.
EncodedImage whitePixel() {
    EncodedImage image;
    image.filter = EncodedImage::Filter::Flate;
    image.width = image.height = 1;
    // The length is given because the data holds zero bytes: without it the string would end at
    // the first one, after four bytes.
    image.data = std::string("\x78\x9c\xfb\x0f\x00\x01\x00\x01\x00", 9);
    return image;
}

class PdfAWriterTest : public ::testing::Test {
  protected:
    // Runs before each test. A skip here also keeps the test body from running, so write() is not
    // reached without the font and the profile.
    void SetUp() override {
        if (!std::filesystem::exists(kFont) || !std::filesystem::exists(kProfile))
            GTEST_SKIP() << "the text-layer font " << kFont << " or the sRGB profile " << kProfile
                         << " is missing";
    }

    // Takes the writer through its whole sequence and returns the path of the closed file. pageAt
    // gets the page index from 0 and is called just before that page is added, so the caller need
    // not build all pages first. Each call within a test overwrites the same out.pdf: read one
    // result before writing the next.
    std::string write(const DocumentInfo& info, int pageCount,
                      const std::function<PdfPage(int)>& pageAt) {
        const std::string path = tmp.path("out.pdf");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        PdfAWriter writer(kFont, kProfile);
        writer.begin(info, out);
        for (int i = 0; i < pageCount; ++i)
            writer.addPage(pageAt(i));
        // end() has to come while the stream is still open; fclose then reports buffered output
        // that could not be written.
        writer.end();
        EXPECT_EQ(std::fclose(out), 0);
        return path;
    }

    // The defaults give 612 by 792 points: 2550 / 300 is 8.5 inches and 3300 / 300 is 11 inches.
    // The image stays a single pixel whatever the page size, which keeps even thousands of pages
    // cheap.
    static PdfPage blankPage(int widthPx = 2550, int heightPx = 3300, double dpi = 300) {
        PdfPage page;
        page.geometry = {widthPx, heightPx, dpi, dpi};
        page.image = whitePixel();
        return page;
    }

    TempFolder tmp;
};

// Lines of the document-information file as the runner writes them, with
// the kinds of damage that real source PDFs bring into them.
struct InfoCase {
    const char* what;
    std::string file;
    // nullptr does not mean a missing title: the test then expects the overlong title cut to 32766
    // letters.
    const char* title;        // expected in the Info dictionary (the XMP must agree)
    const char* creationDate; // expected; nullptr: left out
};

// Only the title and the date vary. Both go in byte for byte, so a case can bring in bytes that
// are not UTF-8.
std::string infoFile(const std::string& title, const std::string& date) {
    return "Producer=Vellmark Scandor Pro\r\nTitle=" + title +
           "\r\nCompany=\r\nCreationDate=" + date +
           "\r\nCreator=Scanner\r\nAuthor=J\xC3\xBCrgen\r\nSubject=\r\nKeywords=\r\n";
}

} // namespace

TEST_F(PdfAWriterTest, HostileDocumentInformationGivesOneAgreeingMetadata) {
    // Serves as input and as the expected canonical form: the case without the D: prefix must come
    // out equal to it too.
    const std::string date = "D:20250301120000+01'00'";
    // In a file that is not UTF-8 each byte becomes a character: ED A0 80 gives U+00ED, U+00A0 and
    // U+0080, and the last, a control character, is dropped, which leaves C3 AD C2 A0. EF BF BF is
    // valid UTF-8 for U+FFFF and goes as one character. A lone CR does not end the Title line but
    // comes out as LF.
    const InfoCase cases[] = {
        {"text after the time zone", infoFile("T", "D:20250301120000+01'00'12'"), "T", nullptr},
        {"no D: prefix", infoFile("T", "20250301120000+01'00'"), "T", date.c_str()},
        {"Z with a zero offset", infoFile("T", "D:20250301120000Z00'00'"), "T",
         "D:20250301120000Z"},
        {"no day of the calendar", infoFile("T", "D:20250230120000"), "T", nullptr},
        {"control characters",
         infoFile("A\rB\x01"
                  "C\x1b"
                  "D\x7f",
                  date),
         "A\nBCD", date.c_str()},
        {"surrogate bytes: the file is read as Latin-1", infoFile("X\xED\xA0\x80", date),
         "X\xC3\xAD\xC2\xA0", date.c_str()},
        {"overlong bytes", infoFile("X\xE0\x80\xAF", date), "X\xC3\xA0\xC2\xAF", date.c_str()},
        {"beyond U+10FFFF", infoFile("X\xF4\x90\x80\x80", date), "X\xC3\xB4", date.c_str()},
        {"XML non-characters", infoFile("X\xEF\xBF\xBF", date), "X", date.c_str()},
        {"markup and a character of two UTF-16 units",
         infoFile("<a> & \"b\" \xF0\x9F\x98\x80", date), "<a> & \"b\" \xF0\x9F\x98\x80",
         date.c_str()},
        {"a title longer than a PDF string holds", infoFile(std::string(70000, 'x'), date), nullptr,
         date.c_str()},
        {"a producer of control characters only", "Producer=\x01\x02\r\nTitle=T\r\n", "T", nullptr},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pdf =
            write(parseDocumentInfo(c.file), 1, [](int) { return blankPage(); });
        // A damaged entry must cost no more than itself: the rest of the file still has to pass
        // every check.
        const PdfAReport report = checkPdfA(pdf);
        EXPECT_TRUE(report.problems.empty()) << report.summary();

        QPDF read;
        read.processFile(pdf.c_str());
        auto info = read.getTrailer().getKey("/Info");
        if (c.title)
            EXPECT_EQ(info.getKey("/Title").getUTF8Value(), c.title);
        else
            EXPECT_EQ(info.getKey("/Title").getUTF8Value(), std::string(32766, 'x'));
        if (c.creationDate)
            EXPECT_EQ(info.getKey("/CreationDate").getUTF8Value(), c.creationDate);
        else
            EXPECT_FALSE(info.hasKey("/CreationDate"));
    }
}

// Words whose boxes ask for extreme stretches: each lies on its own page
// and must span its box exactly as pdftotext measures it.
TEST_F(PdfAWriterTest, StretchedWordsSpanTheirBoxesWithinPdfALimits) {
    if (!haveTool("pdftotext"))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    struct StretchCase {
        const char* what;
        PageGeometry geometry;
        RecognizedLine line;
    };
    // Builds a level line whose baseline runs along the bottom edge of its box, from the left side
    // to the right.
    const auto line = [](TextBox box, std::vector<RecognizedWord> words) {
        RecognizedLine l;
        l.box = box;
        l.baseX1 = box.left;
        l.baseX2 = box.right;
        l.baseY1 = l.baseY2 = box.bottom;
        l.words = std::move(words);
        return l;
    };
    const PageGeometry letter{2550, 1500, 300, 300};
    // The first rule is 2250 pixels wide and 6 high, so one letter has to become 375 times as wide
    // as its line is tall. "fit" asks for the opposite, three letters in 24 pixels on a line of
    // 200. The last page measures 120000 pixels at 20 DPI, which is 6000 inches.
    const StretchCase cases[] = {
        {"a rule read as one letter", letter,
         line({150, 400, 2400, 406}, {{"_", {150, 400, 2400, 406}}})},
        {"a hairline", letter, line({150, 600, 2400, 601}, {{"-", {150, 600, 2400, 601}}})},
        {"a rule, then a word at the line's own size", letter,
         line({150, 800, 2400, 812},
              {{"_", {150, 806, 2000, 812}}, {"ok", {2100, 800, 2160, 812}}})},
        {"a narrow word on a tall line", letter,
         line({150, 800, 174, 1000}, {{"fit", {150, 800, 174, 1000}}})},
        {"a page far larger than a PDF page",
         {120000, 2000, 20, 20},
         line({60000, 1000, 90000, 1050}, {{"wide", {60000, 1000, 90000, 1050}}})},
    };
    const int count = static_cast<int>(std::size(cases));
    // Case i goes on page i + 1, which is how the words found are matched to their case below.
    const std::string pdf = write(DocumentInfo{}, count, [&](int i) {
        PdfPage page = blankPage();
        page.geometry = cases[i].geometry;
        page.text.lines = {cases[i].line};
        return page;
    });
    const PdfAReport report = checkPdfA(pdf);
    EXPECT_TRUE(report.problems.empty()) << report.summary();

    const std::vector<FoundWord> found = extractWords(pdf);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].what);
        std::vector<FoundWord> onPage;
        std::copy_if(found.begin(), found.end(), std::back_inserter(onPage),
                     [&](const FoundWord& w) { return w.page == i + 1; });
        const auto& words = cases[i].line.words;
        std::string seen;
        for (const FoundWord& w : onPage)
            seen +=
                "'" + w.text + "' " + std::to_string(w.xMin) + ".." + std::to_string(w.xMax) + "\n";
        // Stops here on a wrong count, since the loop below indexes both lists with k. The message
        // shows what was found instead.
        ASSERT_EQ(onPage.size(), words.size()) << seen;
        // The scale is asked of the geometry rather than worked out here from the DPI, so that the
        // oversized page is measured by the same rule as the others.
        const double toPt = cases[i].geometry.pointsPerPixelX();
        for (size_t k = 0; k < words.size(); ++k) {
            const double left = words[k].box.left * toPt, right = words[k].box.right * toPt;
            // The tolerance is a thousandth of the width but at least 0.2 points. At 0.24 points
            // per pixel the 2250 pixel rule is 540 points wide and may be off by 0.54; "fit", 5.76
            // points wide, gets the 0.2.
            const double play = std::max(0.2, (right - left) * 1e-3);
            EXPECT_EQ(onPage[k].text, words[k].text);
            EXPECT_NEAR(onPage[k].xMin, left, play) << words[k].text;
            EXPECT_NEAR(onPage[k].xMax, right, play) << words[k].text;
        }
    }
}

// More pages than a PDF/A array holds: all at the same depth under /Pages
// nodes whose /Kids fit, in their order. (The whole-file checks would
// triple the time: the tree is what this test is about.)
TEST_F(PdfAWriterTest, ThousandsOfPagesHangFromABalancedPageTree) {
    // Nine more than the 8191 entries allowed in one /Kids array, so a single node cannot hold
    // them.
    const int pages = 8200;
    // Each page's width in pixels (at 72 DPI: in points) is its number.
    const std::string pdf =
        write(DocumentInfo{}, pages, [](int i) { return blankPage(i + 1, 10, 72); });

    // From memory: read from the file, qpdf seeks for every token.
    const std::string bytes = readFile(pdf);
    // qpdf reads from the buffer without copying it, so bytes must outlive this object; declared
    // earlier, it is destroyed later.
    QPDF read;
    read.processMemoryFile(pdf.c_str(), bytes.data(), bytes.size());
    std::vector<int> depths;
    std::vector<int> widths;
    // Returns the number of pages below a node and records depth and width of each page in reading
    // order. It is a std::function because it calls itself by name.
    std::function<int(QPDFObjectHandle, int)> walk = [&](QPDFObjectHandle node, int depth) {
        if (node.getKey("/Type").isNameAndEquals("/Page")) {
            depths.push_back(depth);
            // Item 2 of the MediaBox is the right edge, here the width and thus the page number.
            widths.push_back(node.getKey("/MediaBox").getArrayItem(2).getIntValue());
            return 1;
        }
        auto kids = node.getKey("/Kids");
        EXPECT_LE(kids.getArrayNItems(), 8191);
        int below = 0;
        for (auto& kid : kids.aitems()) {
            EXPECT_EQ(kid.getKey("/Parent").getObjGen(), node.getObjGen());
            below += walk(kid, depth + 1);
        }
        // /Count is the number of pages in the whole subtree, not of direct kids.
        EXPECT_EQ(node.getKey("/Count").getIntValue(), below);
        return below;
    };
    auto root = read.getRoot().getKey("/Pages");
    EXPECT_FALSE(root.hasKey("/Parent"));
    EXPECT_EQ(walk(root, 0), pages);
    ASSERT_EQ(widths.size(), static_cast<size_t>(pages));
    // Ends at the first mismatch: one misplaced page would otherwise report thousands of others.
    for (int i = 0; i < pages; ++i)
        ASSERT_EQ(widths[static_cast<size_t>(i)], i + 1) << "page " << i + 1 << " out of order";
    EXPECT_EQ(*std::min_element(depths.begin(), depths.end()),
              *std::max_element(depths.begin(), depths.end()));
    // The root has depth 0, so pages hung directly on it would have depth 1. The size check above
    // ensures that depths is not empty.
    EXPECT_GT(depths.front(), 1) << "one /Pages node for all pages";
}

// The type of the first kid matters as well as the count: three intermediate nodes would also make
// three kids.
TEST_F(PdfAWriterTest, ShortDocumentKeepsOnePagesNode) {
    const std::string pdf = write(DocumentInfo{}, 3, [](int) { return blankPage(); });
    QPDF read;
    read.processFile(pdf.c_str());
    auto root = read.getRoot().getKey("/Pages");
    EXPECT_EQ(root.getKey("/Kids").getArrayNItems(), 3);
    EXPECT_TRUE(root.getKey("/Kids").getArrayItem(0).getKey("/Type").isNameAndEquals("/Page"));
}
