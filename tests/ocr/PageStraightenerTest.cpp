// The straightening step alone on a full page of text: there the
// orientation is decided by the letters above and below the line, or by
// the engine on a part of the page, which the program tests' small pages
// never reach.
#include "ocr/PageStraightener.h"
#include "OcrTestSupport.h"
#include "TempFolder.h"
#include "ocr/AscenderOrientation.h"
#include "ocr/Leptonica.h"
#include "ocr/OrientationDetector.h"
#include "ocr/TiffReader.h"

#include <allheaders.h>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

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

// `content` as a scanner fed it.
TiffPage fed(const TestPage& content, const Case& c) {
    return {content, PageForm::G4MinIsWhite, true, 300, c.quarterTurns, c.skewDegrees};
}

} // namespace

class PageStraightenerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveTool("pdftoppm"))
            GTEST_SKIP() << "poppler-utils (pdftoppm) is not installed";
        if (!std::filesystem::exists(std::string(kDataDir) + "/osd.traineddata"))
            GTEST_SKIP() << "tesseract-ocr-osd is not installed";
        glyphon::silenceLeptonica();
    }

    // The pages as the runner's converter hands them over.
    std::string scanned(const std::vector<TiffPage>& pages) {
        const std::string tiff = tmp.path("pages.tif");
        writeTiff(tiff, pages, tmp.mkdir("render"));
        return tiff;
    }

    TempFolder tmp;
};

// Both ways to the orientation, the quick test and the engine alone, must
// bring every page back to the very pixels of the upright scan.
TEST_F(PageStraightenerTest, FullPageTurnedOrSkewedComesBackUpright) {
    const std::vector<Case> cases = {{"upright", 0, 0},
                                     {"90", 1, 0},
                                     {"180", 2, 0},
                                     {"270", 3, 0},
                                     {"skewed 3", 0, 3},
                                     {"skewed -4", 0, -4},
                                     {"90 and skewed 2", 1, 2},
                                     {"270 and skewed -3", 3, -3}};
    std::vector<TiffPage> pages;
    for (const Case& c : cases)
        pages.push_back(fed(fullPage(), c));
    glyphon::TiffReader reader(scanned(pages));
    glyphon::OrientationDetector detector(kDataDir);
    for (bool ascenderTest : {true, false}) {
        SCOPED_TRACE(ascenderTest ? "letters above and below the line first" : "the engine alone");
        glyphon::StraightenOptions options;
        options.ascenderTest = ascenderTest;
        glyphon::PixPtr upright;
        for (int i = 0; i < reader.pageCount(); ++i) {
            const Case& c = cases[static_cast<size_t>(i)];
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
}

// The quick test names the turn of a full page and says nothing of a page
// with a few words, which the engine is then asked about.
TEST_F(PageStraightenerTest, TheQuickTestAnswersOnlyWhenThePageLeavesNoDoubt) {
    TestPage fewWords;
    fewWords.widthPt = 595;
    fewWords.heightPt = 842;
    fewWords.lines.push_back({60, 100, 11, "Anlage 3"});
    const std::vector<Case> turns = {{"upright", 0, 0}, {"90", 1, 0}, {"180", 2, 0}, {"270", 3, 0}};
    std::vector<Case> cases = turns;
    cases.insert(cases.end(), turns.begin(), turns.end());
    std::vector<TiffPage> pages;
    for (size_t i = 0; i < cases.size(); ++i)
        pages.push_back(fed(i < turns.size() ? fullPage() : fewWords, cases[i]));
    glyphon::TiffReader reader(scanned(pages));
    for (int i = 0; i < reader.pageCount(); ++i) {
        const Case& c = cases[static_cast<size_t>(i)];
        const bool full = static_cast<size_t>(i) < turns.size();
        SCOPED_TRACE(std::string(full ? "full page, " : "few words, ") + c.name);
        glyphon::PageImage page = reader.readPage(i);
        // As the straightener looks at it: 1-bit at 150 DPI.
        glyphon::PixPtr analysis(pixReduceRankBinary2(page.pix.get(), 1, nullptr));
        const std::optional<int> found = glyphon::ascenderOrientation(*analysis);
        if (full)
            EXPECT_EQ(found, std::optional<int>((4 - c.quarterTurns) % 4));
        else
            EXPECT_EQ(found, std::nullopt);
    }
}

TEST(AscenderTestFitsTest, OnlyWhenEveryLanguageIsWrittenInLatinLetters) {
    const struct {
        const char* languages;
        bool fits;
    } cases[] = {{"deu+eng", true},  {"eng", true},      {"fra+ita+spa", true}, {"deu++eng", true},
                 {"srp_latn", true}, {"deu+rus", false}, {"rus", false},        {"ell", false},
                 {"chi_sim", false}, {"deu+frk", false}, {"deu_latf", false},   {"", false},
                 {"+", false},       {"Deu", false},     {"eng+osd", false}};
    for (const auto& c : cases)
        EXPECT_EQ(glyphon::ascenderTestFits(c.languages), c.fits) << '"' << c.languages << '"';
}
