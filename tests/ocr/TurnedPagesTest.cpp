// Pages scanned sideways, upside down and skewed: the real Glyphon64 turns
// them upright and straight, reads them as it reads the upright page, shows
// them upright, and lays the text on the words as shown.
#include "EditDistance.h"
#include "OcrTestSupport.h"
#include "TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace ocrtest;

namespace {

// Enough lines of text for the orientation detection to be sure.
TestPage letterPage() {
    TestPage page;
    page.widthPt = 360;
    page.heightPt = 216;
    page.lines = {{24, 40, 16, "Dear customer, thank you for"},
                  {24, 68, 16, "your order of the new printer."},
                  {24, 96, 16, "The delivery will reach your"},
                  {24, 124, 16, "office before the end of June."},
                  {24, 152, 16, "Please keep this letter with"},
                  {24, 180, 16, "the invoice for your records."}};
    return page;
}

TestPage fewWordsPage() {
    TestPage page;
    page.widthPt = 360;
    page.heightPt = 216;
    page.lines = {{40, 100, 14, "Box 7"}};
    return page;
}

class TurnedPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveTool("pdftoppm") || !haveTool("pdftotext"))
            GTEST_SKIP() << "poppler-utils (pdftoppm, pdftotext) is not installed";
        if (!std::filesystem::exists(dataDir + "/osd.traineddata"))
            GTEST_SKIP() << "tesseract-ocr-osd is not installed";
        tmp.mkdir("tmp/ScandorCache");
        tmp.chmod("tmp/ScandorCache", 0700);
        tmp.mkdir("out");
    }

    std::string cacheFolder() const { return tmp.path("tmp/ScandorCache"); }
    std::string source() const { return cacheFolder() + "/5C6D7E8F.tif"; }
    std::string info() const { return cacheFolder() + "/9A0B1C2D.DAT"; }
    std::string dest() const { return tmp.path("out/Turned.pdf"); }
    std::string logText() const { return readFile(cacheFolder() + "/Glyphon64.log"); }

    int run(const std::vector<TiffPage>& pages) {
        writeTiff(source(), pages, tmp.mkdir("render"));
        writeInfo(info(), {});
        return runGlyphon(tmp.path("bin"),
                          {"Source=" + source(), "Dest=" + dest(), "Info=" + info(), "PDFA=NO",
                           "PID=SCANDOR-RUN-0000000002", "I=4712"},
                          settings, tmp.path("tmp"))
            .exitStatus;
    }

    const std::string dataDir = "/usr/share/tesseract-ocr/5/tessdata";
    std::string settings = "Languages=eng\nPagesAtOnce=2\n";
    TempFolder tmp;
};

std::vector<FoundWord> wordsOf(const std::vector<FoundWord>& words, int page) {
    std::vector<FoundWord> out;
    std::copy_if(words.begin(), words.end(), std::back_inserter(out),
                 [page](const FoundWord& w) { return w.page == page; });
    return out;
}

std::string textOf(const std::vector<FoundWord>& words) {
    std::string text;
    for (const auto& w : words)
        text += (text.empty() ? "" : " ") + w.text;
    return text;
}

// The displayed page (its /Rotate applied) as gray pixels at 24 DPI.
struct Rendered {
    int width = 0, height = 0;
    std::string pixels;
};

Rendered render(const std::string& pdf, int page) {
    const std::string pgm = runCommand({"pdftoppm", "-r", "24", "-gray", "-f", std::to_string(page),
                                        "-l", std::to_string(page), "-singlefile", pdf});
    Rendered r;
    int maxValue = 0, consumed = 0;
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &r.width, &r.height, &maxValue, &consumed) != 3)
        return r;
    r.pixels = pgm.substr(static_cast<size_t>(consumed) + 1);
    return r;
}

// Mean gray difference of two renderings of the same size, 0..255.
double meanDifference(const Rendered& a, const Rendered& b) {
    long long sum = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        sum += std::abs(static_cast<unsigned char>(a.pixels[i]) -
                        static_cast<unsigned char>(b.pixels[i]));
    return static_cast<double>(sum) / static_cast<double>(std::max<size_t>(1, a.pixels.size()));
}

} // namespace

// One document of the same letter upright, turned each way and skewed
// (one turned page gray, the rest 1-bit), and a page of two words turned
// sideways.
TEST_F(TurnedPagesTest, EveryPageIsReadShownAndSearchableUpright) {
    const TestPage letter = letterPage();
    ASSERT_EQ(0, run({{letter},
                      {letter, PageForm::G4MinIsWhite, true, 300, 1},
                      {letter, PageForm::G4MinIsWhite, true, 300, 2},
                      {letter, PageForm::RgbLzwGray, true, 300, 3},
                      {letter, PageForm::G4MinIsWhite, true, 300, 0, 3.0},
                      {fewWordsPage(), PageForm::G4MinIsWhite, true, 300, 1}}));

    // The upright letter as drawn: its words and where they are.
    const std::string reference = tmp.path("reference.pdf");
    writeTextPdf(reference, {letter});
    const auto expected = extractWords(reference);
    const std::string expectedText = textOf(expected);
    // The upright scan as the PDF shows it, and the same upside down: how
    // far apart a wrong turn is.
    const Rendered upright = render(dest(), 1);
    ASSERT_GT(upright.pixels.size(), 1000u);
    Rendered upsideDown = upright;
    std::reverse(upsideDown.pixels.begin(), upsideDown.pixels.end());
    const double wrongTurn = meanDifference(upsideDown, upright);

    const auto found = extractWords(dest());
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const auto words = wordsOf(found, page);
        EXPECT_LE(EditDistance(textOf(words), expectedText), expectedText.size() / 50)
            << textOf(words);

        // Shown upright: the page has the letter's shape and looks like it.
        const Rendered shown = render(dest(), page);
        ASSERT_EQ(shown.width, upright.width);
        ASSERT_EQ(shown.height, upright.height);
        EXPECT_LT(meanDifference(shown, upright), wrongTurn / 4) << wrongTurn;

        // Each word of the text layer lies on the word as drawn.
        if (words.size() != expected.size())
            continue; // the text check above has said what differs
        for (size_t i = 0; i < words.size(); ++i) {
            SCOPED_TRACE(expected[i].text);
            EXPECT_NEAR(words[i].xMin, expected[i].xMin, 4);
            EXPECT_NEAR(words[i].xMax, expected[i].xMax, 4);
            EXPECT_NEAR(words[i].yMax, expected[i].yMax, 6);
        }
    }

    // Two words do not tell which way is up: the page stays as it came,
    // sideways.
    const Rendered sideways = render(dest(), 6);
    EXPECT_EQ(sideways.width, upright.height);
    EXPECT_EQ(sideways.height, upright.width);

    const std::string log = logText();
    EXPECT_NE(log.find("6 pages"), std::string::npos) << log;
    EXPECT_NE(log.find("turned upright (clockwise): page 2 by 270\u00B0, page 3 by 180\u00B0, "
                       "page 4 by 90\u00B0; straightened: page 5 by -"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("page 6"), std::string::npos) << log;
}

TEST_F(TurnedPagesTest, SwitchedOffThePageStaysAsScanned) {
    settings += "TurnUpright=NO\nDeskew=NO\n";
    ASSERT_EQ(0, run({{letterPage(), PageForm::G4MinIsWhite, true, 300, 1, 3.0}}));
    const Rendered shown = render(dest(), 1);
    EXPECT_LT(shown.width, shown.height);
    EXPECT_EQ(logText().find("turned"), std::string::npos) << logText();
    EXPECT_EQ(logText().find("straightened"), std::string::npos) << logText();
}

// Without the orientation data the pages get their text as they are; the
// log says why they were not turned.
TEST_F(TurnedPagesTest, WithoutOrientationDataPagesKeepTheirTurn) {
    const std::string data = tmp.mkdir("tessdata");
    for (const char* file : {"eng.traineddata", "pdf.ttf"})
        std::filesystem::create_symlink(dataDir + "/" + file, data + "/" + file);
    settings += "LanguageData=" + data + "\n";
    ASSERT_EQ(0, run({{letterPage(), PageForm::G4MinIsWhite, true, 300, 2}}));
    const Rendered shown = render(dest(), 1);
    EXPECT_GT(shown.width, shown.height);
    EXPECT_NE(logText().find("the orientation data \"osd\" cannot be loaded from " + data +
                             "; pages kept as they were turned"),
              std::string::npos)
        << logText();
    EXPECT_EQ(logText().find("turned upright"), std::string::npos) << logText();
}

// Scans at resolutions of their own (1-bit at 600 dpi fed sideways and
// upside down and askew, gray at 150 dpi askew) are turned and straightened
// as they are read at the engine's resolution, keep their own, and show the
// letter's page with its words where they are.
TEST_F(TurnedPagesTest, ScansAtTheirOwnResolutionAreTurnedAndStraightenedAlike) {
    const TestPage letter = letterPage();
    ASSERT_EQ(0, run({{letter},
                      {letter, PageForm::G4MinIsWhite, true, 600, 1},
                      {letter, PageForm::G4MinIsWhite, true, 600, 2, 2.0},
                      {letter, PageForm::RgbLzwGray, true, 150, 0, 3.0}}));
    const std::string reference = tmp.path("reference.pdf");
    writeTextPdf(reference, {letter});
    const auto expected = extractWords(reference);
    const std::string expectedText = textOf(expected);
    // The upright 300 dpi scan as shown, and upside down.
    const Rendered upright = render(dest(), 1);
    Rendered upsideDown = upright;
    std::reverse(upsideDown.pixels.begin(), upsideDown.pixels.end());
    const double wrongTurn = meanDifference(upsideDown, upright);

    const auto found = extractWords(dest());
    for (int page = 2; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const auto words = wordsOf(found, page);
        EXPECT_LE(EditDistance(textOf(words), expectedText), expectedText.size() / 50)
            << textOf(words);
        const Rendered shown = render(dest(), page);
        ASSERT_EQ(shown.width, upright.width);
        ASSERT_EQ(shown.height, upright.height);
        EXPECT_LT(meanDifference(shown, upright), wrongTurn / 4) << wrongTurn;
        if (words.size() != expected.size())
            continue;
        for (size_t i = 0; i < words.size(); ++i) {
            SCOPED_TRACE(expected[i].text);
            EXPECT_NEAR(words[i].xMin, expected[i].xMin, 4);
            EXPECT_NEAR(words[i].xMax, expected[i].xMax, 4);
            EXPECT_NEAR(words[i].yMax, expected[i].yMax, 6);
        }
    }
}
