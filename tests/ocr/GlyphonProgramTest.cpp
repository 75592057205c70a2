// The real Glyphon64 on TIFFs and Info files made here, as the runner would
// start it: detached from any console, with its cache folder under TMPDIR.
#include "OcrTestSupport.h"
#include "TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sstream>

using namespace ocrtest;

namespace {

TestPage wordsPage(std::vector<TextLine> lines) {
    TestPage page;
    page.lines = std::move(lines);
    return page;
}

// A page that Tesseract reads quickly and surely.
TestPage twoWordPage(const std::string& first, const std::string& second) {
    return wordsPage({{24, 60, 28, first}, {24, 110, 28, second}});
}

class GlyphonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveTool("pdftoppm") || !haveTool("pdftotext"))
            GTEST_SKIP() << "poppler-utils (pdftoppm, pdftotext) is not installed";
        tmp.mkdir("tmp/ScandorCache");
        tmp.mkdir("out");
    }

    std::string cacheFolder() const { return tmp.path("tmp/ScandorCache"); }
    std::string source() const { return cacheFolder() + "/0A1B2C3D.tif"; }
    std::string info() const { return cacheFolder() + "/4E5F6A7B.DAT"; }
    std::string dest() const { return tmp.path("out/Scan 2025.pdf"); }
    std::string logFile() const { return cacheFolder() + "/Glyphon64.log"; }

    void makeInputs(const std::vector<TiffPage>& pages,
                    const std::map<std::string, std::string>& infoValues = {}) {
        writeTiff(source(), pages, tmp.mkdir("render"));
        writeInfo(info(), infoValues);
    }

    std::vector<std::string> arguments(bool pdfa = false) const {
        return {"Source=" + source(),
                "Dest=" + dest(),
                "Info=" + info(),
                std::string("PDFA=") + (pdfa ? "YES" : "NO"),
                "PID=SCANDOR-RUN-0000000001",
                "I=4711"};
    }

    int run(const std::vector<std::string>& args) {
        return runGlyphon(tmp.path("bin"), args, settings, tmp.path("tmp")).exitStatus;
    }
    int run(bool pdfa = false) { return run(arguments(pdfa)); }

    std::string logText() const { return readFile(logFile()); }

    // English alone loads in half the time; the default languages have a test of their own.
    std::string settings = "Languages=eng\n";
    TempFolder tmp;
};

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
    ASSERT_EQ(expected.size(), 4u);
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
        EXPECT_LT(found[i].yMin, expected[i].yMax - 10);
    }
}
