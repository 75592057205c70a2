// A scanned form through the real program with PDFA=YES: long rules and
// boxes, which the text engine reads as one-letter words as wide as a rule,
// beside a few words of text, and a document-information file with the
// kinds of damage real source PDFs bring. Every number written must stay
// within the PDF/A-1 limits, the Info dictionary and the XMP must agree, and
// the words must still lie where the image shows them.
#include "OcrTestSupport.h"
#include "PdfAChecks.h"
#include "TempFolder.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace ocrtest;

namespace {

TestPage formPage() {
    TestPage page;
    page.widthPt = 612;
    page.heightPt = 396;
    page.lines = {{36, 52, 22, "Invoice"}, {36, 232, 22, "Total"}};
    const double left = 36, right = 576;
    page.bars = {
        {left, 70, right - left, 2},    // under the heading
        {left, 110, right - left, 1},   // a rule to write on
        {left, 150, right - left, 1.5}, // another
        {left, 300, right - left, 3},   // a heavy rule at the foot
    };
    // A box of four sides and a row of check boxes.
    const auto box = [&](double x, double y, double w, double h, double line) {
        page.bars.push_back({x, y, w, line});
        page.bars.push_back({x, y + h - line, w, line});
        page.bars.push_back({x, y, line, h});
        page.bars.push_back({x + w - line, y, line, h});
    };
    box(300, 200, 276, 60, 1.5);
    for (int i = 0; i < 4; ++i)
        box(36 + 40 * i, 330, 14, 14, 1);
    return page;
}

} // namespace

TEST(RulesAndBoxesTest, FormPageStaysWithinPdfALimitsWithItsWordsInPlace) {
    if (!haveTool("pdftoppm") || !haveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftoppm, pdftotext) is not installed";
    TempFolder work;
    work.mkdir("tmp/ScandorCache");
    work.chmod("tmp/ScandorCache", 0700); // the cache is private, as the runner makes it
    const std::string source = work.path("tmp/ScandorCache/form.tif");
    const std::string info = work.path("tmp/ScandorCache/form.DAT");
    const std::string dest = work.path("form.pdf");
    const TestPage page = formPage();
    writeTiff(source, {{page, PageForm::G4MinIsWhite}}, work.mkdir("render"));
    writeInfo(info, {{"Title", "A\rB\x01"
                               "C\x1b"
                               "D"},
                     {"CreationDate", "D:20250301120000+01'00'12'"},
                     {"Author", "Weiß\x7f"},
                     {"Subject", "Form\tpage"},
                     {"Keywords", "surrogate \xED\xA0\x80"}});
    ASSERT_EQ(0, runGlyphon(work.path("bin"),
                            {"Source=" + source, "Dest=" + dest, "Info=" + info, "PDFA=YES",
                             "PID=SCANDOR-RUN-0000000001", "I=1"},
                            "Languages=eng\n", work.path("tmp"))
                     .exitStatus);

    const PdfAReport report = checkPdfA(dest);
    EXPECT_TRUE(report.problems.empty()) << report.summary();
    EXPECT_LE(report.largestContentNumber, 32767);
    RecordProperty("largestContentNumber", std::to_string(report.largestContentNumber));

    // The text stays found, and whatever the engine made of the rules and
    // boxes lies over them: a stretched word begins at the left end of a
    // bar and ends at the right end of one.
    std::string text;
    const auto nearBarEnd = [&](double x, bool right) {
        for (const Bar& bar : page.bars)
            if (std::abs(x - (right ? bar.x + bar.width : bar.x)) < 6)
                return true;
        return false;
    };
    for (const FoundWord& word : extractWords(dest)) {
        text += word.text + " ";
        if (word.xMax - word.xMin < 100)
            continue;
        EXPECT_TRUE(nearBarEnd(word.xMin, false) && nearBarEnd(word.xMax, true))
            << word.text << " from " << word.xMin << " to " << word.xMax;
    }
    EXPECT_NE(text.find("Invoice"), std::string::npos) << text;
    EXPECT_NE(text.find("Total"), std::string::npos) << text;
}
