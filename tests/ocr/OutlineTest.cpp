// The bookmarks file as Glyphon64 reads it, and the outline tree it writes
// from it: read back by qpdf, checked link by link and against PDF/A-1b.
#include "ocr/Outline.h"
#include "ocr/PdfAWriter.h"
#include "ocr/Settings.h"

#include "BookmarkReading.h"
#include "OcrTestSupport.h"
#include "PdfAChecks.h"
#include "TempFolder.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace glyphon;
using namespace ocrtest;

namespace {

// The first line names the format and its version. The cases below expect a text without it, or
// with version 2, to be refused as a whole.
const std::string kHeader = "Scandor-Outline 1\r\n";

// `what` becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct ParseCase {
    const char* what;
    std::string text;
    // Written as level, title, page, while a line in the file has level, page, title.
    std::vector<OutlineItem> items;
    // Counts lines left out as damaged and also lines kept with a mended level, but not those
    // nested too deep.
    size_t damagedLines = 0;
    // When set, no items are expected and damagedLines stays 0, since the lines are not judged one
    // by one.
    bool whollyUnreadable = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.what;
}

class ParseOutline : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseOutline, TakesWhatItCanRead) {
    const ParseCase& c = GetParam();
    const Outline outline = parseOutline(c.text);
    EXPECT_EQ(outline.items, c.items);
    EXPECT_EQ(outline.damagedLines, c.damagedLines) << outline.firstDamage;
    EXPECT_EQ(outline.whollyUnreadable, c.whollyUnreadable);
}

// In ALevelJumpIsMended a first level of 2 becomes 1, and 4 after 1 becomes 2, which makes two
// damaged lines. In TooDeepIsLeftOut level 33 vanishes uncounted. The eight bad lines between A
// and B each break one rule, and B shows that reading goes on after them. Literals are split after
// \x9C because the hex escape would otherwise swallow the letters "be". The binary case states its
// length, as it begins with a NUL.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseOutline,
    ::testing::Values(ParseCase{"Nested",
                                kHeader + "1\t1\tKapitel 1\r\n2\t2\t\xC3\x9C"
                                          "bersicht\r\n1\t3\tAnhang\r\n",
                                {{1, "Kapitel 1", 1},
                                 {2,
                                  "\xC3\x9C"
                                  "bersicht",
                                  2},
                                 {1, "Anhang", 3}}},
                      ParseCase{"Escapes",
                                kHeader + "1\t0\ta\\\\b\\tc\\rd\\ne\\x01\\x7f\r\n",
                                {{1, "a\\b\tc\rd\ne\x01\x7F", 0}}},
                      ParseCase{"LineFeedsOnlyAndNoLastLineEnd",
                                "Scandor-Outline 1\n1\t1\tA\n1\t2\tB",
                                {{1, "A", 1}, {1, "B", 2}}},
                      ParseCase{
                          "EmptyTitleAndEmptyLines", kHeader + "\r\n1\t2\t\r\n\r\n", {{1, "", 2}}},
                      ParseCase{"DamagedLinesAreLeftOut",
                                kHeader + "1\t1\tA\r\n"
                                          "no tabs at all\r\n"
                                          "x\t1\tbad level\r\n"
                                          "0\t1\tlevel zero\r\n"
                                          "1\t-2\tnegative page\r\n"
                                          "1\t1\tbroken \\q escape\r\n"
                                          "1\t1\tcut escape \\x4\r\n"
                                          "1\t1\tnot UTF-8 \xFF\r\n"
                                          "1\t99999999999999\thuge page\r\n"
                                          "1\t2\tB\r\n",
                                {{1, "A", 1}, {1, "B", 2}},
                                8},
                      ParseCase{"ALevelJumpIsMended",
                                kHeader + "2\t1\tA\r\n1\t1\tB\r\n4\t1\tC\r\n",
                                {{1, "A", 1}, {1, "B", 1}, {2, "C", 1}},
                                2},
                      ParseCase{"TooDeepIsLeftOut",
                                kHeader + "1\t1\tA\r\n2\t1\tB\r\n33\t1\tZ\r\n",
                                {{1, "A", 1}, {2, "B", 1}}},
                      ParseCase{"NoHeader", "1\t1\tA\r\n", {}, 0, true},
                      ParseCase{"AnotherVersion", "Scandor-Outline 2\r\n1\t1\tA\r\n", {}, 0, true},
                      ParseCase{"Empty", "", {}, 0, true},
                      ParseCase{"Binary", std::string("\0\x01\x02\xFF\n\n", 6), {}, 0, true}),
    [](const auto& testCase) { return std::string(testCase.param.what); });

TEST(ParseOutlineLimits, TakesTheFirstItemsOnly) {
    std::string text = kHeader;
    // Has to exceed kMaxOutlineItems, or the cap would never be reached and the sizes would
    // differ.
    for (int i = 0; i < 25000; ++i)
        text += "1\t1\tx\r\n";
    EXPECT_EQ(parseOutline(text).items.size(), kMaxOutlineItems);
}

// Tells apart three outcomes: no file means not present and no problem, a good file is present
// without a problem, and a refused one is reported with its reason.
TEST(ReadOutlineFile, AMissingFileIsNoFaultAndALinkIsNeverFollowed) {
    TempFolder tmp;
    const OutlineFile missing = readOutlineFile(tmp.path("none.outline"));
    EXPECT_FALSE(missing.present);
    EXPECT_TRUE(missing.problem.empty());

    tmp.write("real", kHeader + "1\t1\tA\r\n");
    const OutlineFile real = readOutlineFile(tmp.path("real"));
    EXPECT_TRUE(real.present);
    EXPECT_TRUE(real.problem.empty());
    EXPECT_EQ(real.outline.items, (std::vector<OutlineItem>{{1, "A", 1}}));

    // The target was read without trouble just above, so the refusal can only be due to the link
    // itself.
    std::filesystem::create_symlink(tmp.path("real"), tmp.path("link.outline"));
    const OutlineFile link = readOutlineFile(tmp.path("link.outline"));
    EXPECT_TRUE(link.present);
    EXPECT_EQ(link.problem, "it is a symbolic link");
    EXPECT_TRUE(link.outline.items.empty());

    tmp.write("junk.outline", "GIF89a...");
    EXPECT_EQ(readOutlineFile(tmp.path("junk.outline")).problem, "it is not a bookmarks file");
}

// Both paths come from default Settings, not from a settings file; the test below is skipped where
// either file is absent.
const std::string kFont = Settings{}.languageData + "/pdf.ttf";
const std::string kProfile = Settings{}.colorProfile;

EncodedImage whitePixel() {
    EncodedImage image;
    image.filter = EncodedImage::Filter::Flate;
    image.width = image.height = 1;
    // The length is given because the data holds zero bytes, and a plain literal would end at the
    // first of them.
    image.data = std::string("\x78\x9c\xfb\x0f\x00\x01\x00\x01\x00", 9);
    return image;
}

// The tree as qpdf reads it: each title, its level and its page, the links
// agreeing; PDF/A-1b holds with it, and qpdf finds nothing to mend.
TEST(PdfOutline, IsWrittenAsALinkedTreeThatPdfAReadersTake) {
    if (!std::filesystem::exists(kFont) || !std::filesystem::exists(kProfile))
        GTEST_SKIP() << "the text-layer font or the sRGB profile is missing";
    if (!haveTool("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    TempFolder tmp;
    const std::string path = tmp.path("out.pdf");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    PdfAWriter writer(kFont, kProfile);
    writer.begin(DocumentInfo{}, out);
    // Three pages, so targets 1 to 3 exist, while the 0 and 7 used below do not.
    for (int i = 0; i < 3; ++i) {
        PdfPage page;
        page.geometry = {850, 1100, 300, 300};
        page.image = whitePixel();
        writer.addPage(page);
    }
    // The levels go down to 3 and come back in single steps, so children, siblings and parents all
    // need links. The titles bring parentheses, characters outside Latin-1 and control characters.
    writer.setOutline({{1, "Kapitel 1", 1},
                       {2,
                        "\xC3\x9C"
                        "bersicht \xE2\x80\x93 (1.1)",
                        2},
                       {3, "Tief \xE6\x97\xA5\xE6\x9C\xAC", 3},
                       {2, "Zeile\neins\ttab", 0},
                       {1, "Weiter als das Ende", 7},
                       {1, "Anhang", 3}});
    // The writer finishes before the test closes the file it owns. The close is checked because
    // buffered bytes may reach the disk only then, and the readers below open the file by path.
    writer.end();
    ASSERT_EQ(std::fclose(out), 0);

    const BookmarkReport report = readBookmarks(path);
    // The message is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    // A bookmark without a usable page is kept, title and level intact, but leads nowhere: both
    // page 0 and page 7 of 3 come back as page 0 with false.
    const std::vector<ReadBookmark> expected{{1, "Kapitel 1", 1, true},
                                             {2,
                                              "\xC3\x9C"
                                              "bersicht \xE2\x80\x93 (1.1)",
                                              2, true},
                                             {3, "Tief \xE6\x97\xA5\xE6\x9C\xAC", 3, true},
                                             {2, "Zeile\neins\ttab", 0, false},
                                             {1, "Weiter als das Ende", 0, false},
                                             {1, "Anhang", 3, true}};
    EXPECT_EQ(report.bookmarks, expected);

    const PdfAReport pdfa = checkPdfA(path);
    EXPECT_TRUE(pdfa.problems.empty()) << pdfa.summary();
    int status = -1;
    // qpdf exits with 0 only when it has neither errors nor warnings, so a file it could merely
    // repair fails too. runCommand drops standard error, so the message shows just what qpdf
    // prints to standard output.
    const std::string check = runCommand({"qpdf", "--check", path}, &status);
    EXPECT_EQ(status, 0) << check;
}

} // namespace
