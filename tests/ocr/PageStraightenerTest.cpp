// The straightening step alone on a full page of text: there the
// orientation is decided on a part of the page, which the program tests'
// small pages never reach.
#include "ocr/PageStraightener.h"
#include "OcrTestSupport.h"
#include "TempFolder.h"
#include "ocr/Leptonica.h"
#include "ocr/OrientationDetector.h"
#include "ocr/TiffReader.h"

#include <allheaders.h>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace ocrtest;

namespace {

const char* const kDataDir = "/usr/share/tesseract-ocr/5/tessdata";

// An A4 page of 11 point text, as an office letter fills it.
TestPage fullPage() {
    const char* const words[] = {"order",   "delivery", "invoice", "amount", "customer",
                                 "payment", "office",   "report",  "number", "the",
                                 "and",     "with",     "before",  "after",  "service"};
    TestPage page;
    page.widthPt = 595;
    page.heightPt = 842;
    size_t next = 0;
    for (int line = 0; line < 44; ++line) {
        std::string text;
        while (text.size() < 80)
            text += std::string(text.empty() ? "" : " ") + words[next++ % std::size(words)];
        page.lines.push_back({60, 80 + 16.0 * line, 11, text});
    }
    return page;
}

struct Case {
    const char* name;
    int quarterTurns; // as scanned, clockwise
    double skewDegrees;
};

} // namespace

TEST(PageStraightenerTest, FullPageTurnedOrSkewedComesBackUpright) {
    if (!haveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils (pdftoppm) is not installed";
    if (!std::filesystem::exists(std::string(kDataDir) + "/osd.traineddata"))
        GTEST_SKIP() << "tesseract-ocr-osd is not installed";
    const Case cases[] = {{"upright", 0, 0},
                          {"90", 1, 0},
                          {"180", 2, 0},
                          {"270", 3, 0},
                          {"skewed 3", 0, 3},
                          {"skewed -4", 0, -4},
                          {"90 and skewed 2", 1, 2}};
    std::vector<TiffPage> pages;
    for (const Case& c : cases)
        pages.push_back(
            {fullPage(), PageForm::G4MinIsWhite, true, 300, c.quarterTurns, c.skewDegrees});
    glyphon::silenceLeptonica();
    TempFolder tmp;
    const std::string tiff = tmp.path("pages.tif");
    writeTiff(tiff, pages, tmp.mkdir("render"));

    glyphon::TiffReader reader(tiff);
    glyphon::OrientationDetector detector(kDataDir);
    const glyphon::StraightenOptions options;
    glyphon::PixPtr upright;
    for (int i = 0; i < reader.pageCount(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        glyphon::PageImage page = reader.readPage(i);
        glyphon::StraightenedPage result =
            glyphon::straightenPage(*page.pix, page.xDpi, page.yDpi, &detector, options);
        EXPECT_EQ(result.done.quarterTurns, (4 - c.quarterTurns) % 4);
        EXPECT_NEAR(result.done.skewDegrees, -c.skewDegrees, 0.25);
        if (i == 0) {
            upright = std::move(result.pix);
            continue;
        }
        // Quarter turns are exact: the very pixels of the upright scan.
        if (c.skewDegrees == 0) {
            l_int32 same = 0;
            pixEqual(result.pix.get(), upright.get(), &same);
            EXPECT_TRUE(same);
        }
        EXPECT_EQ(glyphon::pixWidth(*result.pix), glyphon::pixWidth(*upright));
        EXPECT_EQ(glyphon::pixHeight(*result.pix), glyphon::pixHeight(*upright));
    }
}
