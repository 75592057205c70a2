// The original's bookmarks from end to end: the converter reads them and
// writes them beside the Info file, the real Glyphon64 carries them into
// its PDF (PDF/A-1b too), and a damaged bookmarks file costs only the
// bookmarks it spoils.
#include "BookmarkReading.h"
#include "OcrTestSupport.h"
#include "PdfAChecks.h"
#include "PdfFixtures.h"
#include "TempFolder.h"
#include "converter/PDFToTiff.h"
#include "shared/OcrProof.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace ocrtest;

namespace {

class BookmarksProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp.mkdir("tmp/ScandorCache");
        tmp.chmod("tmp/ScandorCache", 0700); // the cache is private, as the runner makes it
        tmp.mkdir("out");
    }

    std::string cache(const std::string& name) const {
        return tmp.path("tmp/ScandorCache/" + name);
    }
    std::string source() const { return cache("0A1B2C3D.tif"); }
    std::string info() const { return cache("4E5F6A7B.DAT"); }
    std::string dest() const { return tmp.path("out/a.pdf"); }

    // Renders `pdf` into the cache files as the runner does, blank pages
    // removed.
    void render(const std::string& pdf) {
        const std::string path = tmp.write("in.pdf", pdf);
        ConverterOptions options;
        options.threads = 2;
        options.spillFolder = tmp.path("tmp/ScandorCache");
        TPDFToTiff converter(options);
        bool hasText = false;
        converter.PDFRenderFromFile(path, hasText);
        converter.RemoveBlankPages(0.001);
        converter.SaveTiff(source());
        converter.SaveDocInfo(info());
        converter.SaveOutline(OcrOutlinePath(info()));
    }

    int run(bool pdfa) {
        return runGlyphon(tmp.path("bin"),
                          {"Source=" + source(), "Dest=" + dest(), "Info=" + info(),
                           pdfa ? "PDFA=YES" : "PDFA=NO", "PID=SCANDOR-RUN-0000000001", "I=1"},
                          "Languages=eng\n", tmp.path("tmp"))
            .exitStatus;
    }

    TempFolder tmp;
};

TEST_F(BookmarksProgramTest, TheOriginalsBookmarksLeadToTheirPagesInThePdfA) {
    if (!haveTool("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    render(BookmarkedPdf());
    ASSERT_TRUE(std::filesystem::exists(OcrOutlinePath(info())));
    ASSERT_EQ(run(true), 0) << readFile(cache("Glyphon64.log"));

    const BookmarkReport report = readBookmarks(dest());
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    // The white third page is gone: its bookmark leads to the page after it.
    const std::vector<ReadBookmark> expected{{1, "Kapitel 1", 1, true},
                                             {2, "\u00DCbersicht \u2013 1.1", 2, true},
                                             {2, "Leerseite", 3, true},
                                             {1, "Anhang", 3, true}};
    EXPECT_EQ(report.bookmarks, expected);
    const PdfAReport pdfa = checkPdfA(dest());
    EXPECT_TRUE(pdfa.problems.empty()) << pdfa.summary();
    int status = -1;
    const std::string check = runCommand({"qpdf", "--check", dest()}, &status);
    EXPECT_EQ(status, 0) << check;
    // Done: the bookmarks file went with the other inputs.
    EXPECT_FALSE(std::filesystem::exists(OcrOutlinePath(info())));
    EXPECT_FALSE(std::filesystem::exists(info()));
}

struct DamageCase {
    const char* what;
    std::string file; // the bookmarks file's bytes
    std::vector<ReadBookmark> bookmarks;
    const char* logged;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.what;
}

class DamagedBookmarks : public BookmarksProgramTest,
                         public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedBookmarks, CostOnlyTheBookmarksTheySpoil) {
    const DamageCase& c = GetParam();
    render(ScanPdf(1));
    tmp.write("tmp/ScandorCache/4E5F6A7B.DAT.outline", c.file);
    ASSERT_EQ(run(false), 0) << readFile(cache("Glyphon64.log"));
    EXPECT_EQ(readBookmarks(dest()).bookmarks, c.bookmarks);
    const std::string log = readFile(cache("Glyphon64.log"));
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(info())) << "the job counts as complete";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedBookmarks,
    ::testing::Values(
        DamageCase{"SomeLinesBroken",
                   "Scandor-Outline 1\r\n1\t1\tGut\r\n1\tx\tkaputt\r\n1\t5\tweit\r\n",
                   {{1, "Gut", 1, true}, {1, "weit", 0, false}},
                   "are damaged; lines left out or mended: 1 (the first: no level or page number)"},
        DamageCase{"NotABookmarksFile",
                   std::string("\x89PNG\r\n\x1a\n\0\0", 10),
                   {},
                   "cannot be read (it is not a bookmarks file); the PDF gets none"}),
    [](const auto& testCase) { return std::string(testCase.param.what); });

} // namespace
