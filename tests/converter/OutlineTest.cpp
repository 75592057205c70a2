// The bookmarks of the original: read from its /Outlines tree within fixed
// limits, whatever the tree looks like, and written beside the Info file
// with the pages they lead to once blank pages are gone.
#include <gtest/gtest.h>

#include <chrono>

#include "ConverterFixture.h"
#include "PdfFixtures.h"
#include "runner/converter/OutlineFile.h"
#include "runner/converter/OutlineReader.h"

namespace {

// Generated PDFs are rendered by a converter, and the bookmarks it then reports or saves are
// compared with fixed expectations. Rendering comes first in each of these tests, since the
// outline is asked for only afterwards, and removing blank pages comes before saving, since the
// saved page numbers depend on the pages left. Two plain tests need no PDF: they check the page
// mapping and the escaping of the saved text on their own. The later builders make a single
// bookmark with a chosen target, then trees that are too deep, too long or circular, each paired
// with the result expected of it.
class Bookmarks : public ::testing::Test, public ConverterFixture {
  protected:
    // Returns a copy, so the entries stay usable after the local converter is gone.
    std::vector<OutlineEntry> outlineOf(const std::string& pdf) {
        TPDFToTiff converter(options());
        bool hasText = false;
        converter.PDFRenderFromFile(writePdf(pdf), hasText);
        return converter.Outline();
    }
};

// Each entry is the level from 1, the title and the page from 0, in reading order: a parent comes
// before its children. The saved text counts pages from 1, so page 3 here appears there as 4.
const std::vector<OutlineEntry> kBookmarked{{1, "Kapitel 1", 0},
                                            {2, "\u00DCbersicht \u2013 1.1", 1},
                                            {2, "Leerseite", 2},
                                            {1, "Anhang", 3}};

TEST_F(Bookmarks, AreReadWithTheirNestingTitlesAndPages) {
    EXPECT_EQ(outlineOf(BookmarkedPdf()), kBookmarked);
}

// A bookmark to a removed page leads to the next page kept, or to the last
// one when none follows.
TEST_F(Bookmarks, LeadToThePagesLeftOnceBlankPagesAreRemoved) {
    // Tolerance 0 leaves all four pages. At 0.001 the third page goes: "Leerseite" moves on to the
    // old fourth page, which is now number 3, and "Anhang" changes from 4 to 3. The literals are
    // split after \x9C because the following "be" would otherwise be read as more hex digits.
    struct Case {
        double tolerance;
        const char* file;
    } cases[] = {
        {0, "Scandor-Outline 1\r\n1\t1\tKapitel 1\r\n2\t2\t\xC3\x9C"
            "bersicht \xE2\x80\x93 1.1\r\n2\t3\tLeerseite\r\n1\t4\tAnhang\r\n"},
        {0.001, "Scandor-Outline 1\r\n1\t1\tKapitel 1\r\n2\t2\t\xC3\x9C"
                "bersicht \xE2\x80\x93 1.1\r\n2\t3\tLeerseite\r\n1\t3\tAnhang\r\n"},
    };
    for (const Case& c : cases) {
        TPDFToTiff converter(options());
        bool hasText = false;
        converter.PDFRenderFromFile(writePdf(BookmarkedPdf()), hasText);
        converter.RemoveBlankPages(c.tolerance);
        // A name of its own for each tolerance keeps one case from reading the other's file.
        const std::string name = "outline-" + std::to_string(c.tolerance);
        converter.SaveOutline(folder.path(name));
        EXPECT_EQ(folder.read(name), c.file) << c.tolerance;
    }
}

TEST(KeptPage, IsTheNextPageLeftOrTheLast) {
    // The result is a position in this list counted from 1, not a page of the PDF. Source 1 is
    // gone, the next page kept is 3, which stands second, so the answer is 2. Source 8 lies past
    // the end and gives the last position, 4; a source of -1 gives 0, no page.
    const std::vector<int> kept{0, 3, 4, 7}; // the PDF's pages left
    const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 3},
                                         {5, 4}, {7, 4}, {8, 4}, {-1, 0}};
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(KeptPageOf(source, kept), expected) << source;
    // With no page left there is nothing to lead to, so even a valid source gives 0.
    EXPECT_EQ(KeptPageOf(0, {}), 0);
}

TEST(OutlineFileText, EscapesWhatWouldBreakItsLine) {
    // Backslash, tab, CR and LF get short escapes, other control characters \x and two hex digits,
    // while UTF-8 bytes pass unchanged. An empty title still leaves its tab in place, and page -1
    // is written as 0.
    const std::vector<OutlineEntry> entries{
        {1, "a\\b\tc\rd\ne\x01\x7F\xC3\xA4", 0}, {2, "", -1}, {1, "\u65E5\u672C", 2}};
    EXPECT_EQ(OutlineFileText(entries, {0, 1, 2}), "Scandor-Outline 1\r\n"
                                                   "1\t1\ta\\\\b\\tc\\rd\\ne\\x01\\x7F\xC3\xA4\r\n"
                                                   "2\t0\t\r\n"
                                                   "1\t3\t\xE6\x97\xA5\xE6\x9C\xAC\r\n");
}

TEST_F(Bookmarks, ADocumentWithoutThemWritesNoFile) {
    TPDFToTiff converter(options());
    bool hasText = false;
    converter.PDFRenderFromFile(writePdf(ScanPdf(1)), hasText);
    EXPECT_TRUE(converter.Outline().empty());
    converter.SaveOutline(folder.path("none.outline"));
    EXPECT_FALSE(folder.exists("none.outline"));
}

// Three pages; one bookmark whose item has the entries `item` (with $P1,
// $P2, $P3 for the pages' references) under a catalog with `catalog`.
std::string OneBookmarkPdf(std::string item, std::string catalog = "") {
    PdfBuilder pdf;
    // Both objects are reserved as null first, because outline and bookmark refer to each other;
    // their contents are set once the page references are known.
    const int outlines = pdf.add("null");
    const int bookmark = pdf.add("null");
    std::vector<int> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(pdf.addPage(72, 72, "0 g 10 10 20 20 re f"));
    // Works on the function's own copies of both texts. A placeholder is three characters long,
    // and the search restarts after each replacement, so the loop ends only because a reference
    // never contains a placeholder itself.
    for (std::string* text : {&item, &catalog})
        for (int i = 0; i < 3; ++i)
            for (size_t at; (at = text->find("$P" + std::to_string(i + 1))) != std::string::npos;)
                text->replace(at, 3, PdfBuilder::ref(pages[static_cast<size_t>(i)]));
    pdf.set(outlines, "<< /Type /Outlines /First " + PdfBuilder::ref(bookmark) + " /Last " +
                          PdfBuilder::ref(bookmark) + " /Count 1 >>");
    pdf.set(bookmark, "<< /Title (Ziel) /Parent " + PdfBuilder::ref(outlines) + " " + item + " >>");
    pdf.setCatalogExtra("/Outlines " + PdfBuilder::ref(outlines) + " " + catalog);
    return pdf.finish();
}

struct TargetCase {
    const char* name;
    const char* item;
    const char* catalog;
    int page; // from 0, -1: none
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class BookmarkTarget : public ::testing::TestWithParam<TargetCase>, public ConverterFixture {};

TEST_P(BookmarkTarget, LeadsToItsPage) {
    const TargetCase& c = GetParam();
    TPDFToTiff converter(options());
    bool hasText = false;
    converter.PDFRenderFromFile(writePdf(OneBookmarkPdf(c.item, c.catalog)), hasText);
    ASSERT_EQ(converter.Outline().size(), 1u);
    // A target that can't be resolved costs the bookmark only its page: the entry is still there,
    // with its title and page -1.
    EXPECT_EQ(converter.Outline()[0], (OutlineEntry{1, "Ziel", c.page}));
}

// A bare number counts pages from 0, so [2 /Fit] is the third page. The name tree case goes
// through a /Kids node and finds a dictionary whose /D holds the destination, not the array
// itself.
INSTANTIATE_TEST_SUITE_P(
    Forms, BookmarkTarget,
    ::testing::Values(
        TargetCase{"ExplicitFit", "/Dest [$P2 /Fit]", "", 1},
        TargetCase{"ExplicitXyz", "/Dest [$P3 /XYZ 0 72 null]", "", 2},
        TargetCase{"GoToAction", "/A << /S /GoTo /D [$P2 /Fit] >>", "", 1},
        TargetCase{"NameInTheDestsDictionary", "/Dest /Drei", "/Dests << /Drei [$P3 /Fit] >>", 2},
        TargetCase{"StringInTheNameTree", "/Dest (zwei)",
                   "/Names << /Dests << /Kids [<< /Names [(eins) [$P1 /Fit] (zwei) << /D [$P2 "
                   "/Fit] >>] >>] >> >>",
                   1},
        TargetCase{"GoToActionByName", "/A << /S /GoTo /D (eins) >>",
                   "/Names << /Dests << /Names [(eins) [$P1 /Fit]] >> >>", 0},
        TargetCase{"PageNumberInPlaceOfThePage", "/Dest [2 /Fit]", "", 2},
        TargetCase{"PageNumberBeyondTheDocument", "/Dest [7 /Fit]", "", -1},
        TargetCase{"UnknownName", "/Dest (fehlt)", "", -1},
        TargetCase{"NotAPage", "/Dest [1 0 R /Fit]", "", -1}, TargetCase{"NoTarget", "", "", -1},
        TargetCase{"AnotherAction", "/A << /S /URI /URI (http://example.com) >>", "", -1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A bookmark tree made to hurt, with what a reading within the limits
// gives of it.
struct HostileTree {
    std::string pdf;
    size_t entries;
    int deepest;
};

// One page, then the Outlines dictionary (object 5) and the items from 6 on,
// each with the entries `items[i]`.
std::string OnePageWithItems(const std::vector<std::string>& items,
                             const std::string& catalog = "") {
    PdfBuilder pdf;
    pdf.addPage(72, 72, "");
    // The numbers are fixed, so the page must be added first and nothing may come between it and
    // the items. Item i is object 6 + i, which is why the builders below refer to its successor as
    // 7 + i.
    const int outlines = pdf.add("<< /Type /Outlines /First 6 0 R /Count 1 >>");
    for (const std::string& item : items)
        pdf.add("<< /Parent " + PdfBuilder::ref(outlines) + " " + item + " >>");
    pdf.setCatalogExtra("/Outlines " + PdfBuilder::ref(outlines) + " " + catalog);
    return pdf.finish();
}

// Each item the only child of the one before.
HostileTree DeepChain(int depth) {
    // The expected count holds only if depth is at least kMaxOutlineDepth: one entry per level
    // down to the limit, the rest dropped.
    std::vector<std::string> items;
    for (int i = 0; i < depth; ++i)
        items.push_back("/Title (L" + std::to_string(i + 1) + ")" +
                        (i + 1 < depth ? " /First " + PdfBuilder::ref(7 + i) : std::string()));
    return {OnePageWithItems(items), static_cast<size_t>(kMaxOutlineDepth), kMaxOutlineDepth};
}

HostileTree ManySiblings(int count) {
    // Here too count must reach kMaxOutlineEntries, or fewer entries would come back than
    // expected.
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i)
        items.push_back("/Title (S)" +
                        (i + 1 < count ? " /Next " + PdfBuilder::ref(7 + i) : std::string()));
    return {OnePageWithItems(items), kMaxOutlineEntries, 1};
}

// Item 6 has the child 7, whose /Next and whose child are 6 again, and 6
// is its own /Next.
HostileTree Cycles() {
    // Each item is expected once, where it is first met: A on level 1, B below it on level 2. All
    // other links lead back to A.
    return {OnePageWithItems(
                {"/Title (A) /First 7 0 R /Next 6 0 R", "/Title (B) /Next 6 0 R /First 6 0 R"}),
            2, 2};
}

// The bookmark's name is looked up in a name tree whose node is its own
// kid, twice (object 7, which no bookmark links to).
HostileTree NameTreeCycle() {
    // The tree holds only "da", so the search for "fehlt" can't end early with a match. Listing
    // the kid twice would double the work at each level if nothing bounded it.
    return {OnePageWithItems(
                {"/Title (N) /Dest (fehlt)", "/Kids [7 0 R 7 0 R] /Names [(da) [4 0 R /Fit]]"},
                "/Names << /Dests 7 0 R >>"),
            1, 1};
}

HostileTree LongTitle() {
    // 2000 times "ä" in UTF-16BE: 4000 bytes of UTF-8.
    std::string title = "<FEFF";
    for (int i = 0; i < 2000; ++i)
        title += "00E4";
    return {OnePageWithItems({"/Title " + title + ">"}), 1, 1};
}

struct HostileCase {
    const char* name;
    // A function, not a finished tree, so that the large PDFs are built when their test runs and
    // not when the cases are registered.
    HostileTree (*tree)();
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileBookmarks : public ::testing::TestWithParam<HostileCase>, public ConverterFixture {};

TEST_P(HostileBookmarks, AreReadWithinTheLimitsAndQuickly) {
    const HostileTree tree = GetParam().tree();
    TPDFToTiff converter(options());
    bool hasText = false;
    const auto start = std::chrono::steady_clock::now();
    converter.PDFRenderFromFile(writePdf(tree.pdf), hasText);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::vector<OutlineEntry>& outline = converter.Outline();
    EXPECT_EQ(outline.size(), tree.entries);
    int deepest = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        deepest = std::max(deepest, outline[i].level);
        // A level may rise by at most one from entry to entry, and the first must be 1, so no
        // entry lacks a parent: 1, 2, 1 passes, 1, 3 does not.
        EXPECT_LE(outline[i].level, i == 0 ? 1 : outline[i - 1].level + 1) << i;
        EXPECT_LE(outline[i].title.size(), kMaxOutlineTitleBytes);
    }
    EXPECT_EQ(deepest, tree.deepest);
    EXPECT_EQ(converter.PageCount(), 1u) << "the document is rendered all the same";
    // Generous for a loaded machine and sanitizers: a walk without bounds
    // would not end at all.
    EXPECT_LT(took, std::chrono::seconds(20));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, HostileBookmarks,
    ::testing::Values(HostileCase{"ChainOf100000Levels", [] { return DeepChain(100000); }},
                      HostileCase{"TwentyThousandSiblings", [] { return ManySiblings(20000); }},
                      HostileCase{"Cycles", Cycles}, HostileCase{"NameTreeCycle", NameTreeCycle},
                      HostileCase{"LongTitle", LongTitle}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Bookmarks, ALongTitleIsCutAtACharacter) {
    const std::vector<OutlineEntry> outline = outlineOf(LongTitle().pdf);
    ASSERT_EQ(outline.size(), 1u);
    // The title is expected to fill the limit exactly, which two-byte characters can do only while
    // kMaxOutlineTitleBytes is even; an odd limit would have to end one byte short.
    EXPECT_EQ(outline[0].title.size(), kMaxOutlineTitleBytes);
    EXPECT_EQ(outline[0].title.substr(0, 2), "\xC3\xA4");
}

} // namespace
