// Failures of PDFRenderFromFile: each a ConverterError with its message,
// `hasText` left alone, and the spill file gone with the converter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ConverterFixture.h"
#include "MuPdfTools.h"

namespace {

// The sound document that the builders below damage by overwriting bytes. Its title lets a test
// see whether the metadata of an encrypted copy was readable.
std::string OnePagePdf() {
    PdfBuilder pdf;
    pdf.addPage(72, 72, "BT /F1 12 Tf 5 5 Td (Hello) Tj ET", kFontResources);
    pdf.setInfo("<< /Title (Secret) >>");
    return pdf.finish();
}

std::string NoPagesPdf() {
    return PdfBuilder().finish();
}

// The page tree counts two pages but holds one.
std::string MissingPagePdf() {
    std::string pdf = OnePagePdf();
    const std::string count = "/Count 1";
    // Old and new text are both 8 characters long, so each object stays at the offset its
    // cross-reference entry names and the count is the only damage.
    pdf.replace(pdf.find(count), count.size(), "/Count 2");
    return pdf;
}

// The catalog's page tree is not a dictionary.
std::string BrokenTreePdf() {
    std::string pdf = OnePagePdf();
    const std::string tree = "/Pages 2 0 R";
    // The two trailing spaces bring the replacement to the 12 characters of the original, which
    // keeps the offsets valid.
    pdf.replace(pdf.find(tree), tree.size(), "/Pages [2]  ");
    return pdf;
}

// The page tree names itself as its kid, in place of the page (the
// object number is overwritten in its own width, so the offsets hold).
std::string CyclicPageTreePdf() {
    std::string pdf = OnePagePdf();
    // "/Kids [" has 7 characters, so `kid` is the first digit of the object number and `digits`
    // runs up to the space after it. A kid 12 would become "2" and one space of padding.
    const size_t kid = pdf.find("/Kids [") + 7;
    const size_t digits = pdf.find(' ', kid) - kid;
    pdf.replace(kid, digits, "2" + std::string(digits - 1, ' '));
    return pdf;
}

// One page below a chain of 100,000 page-tree nodes: deep, but no cycle.
std::string DeepPageTreePdf() {
    const int depth = 100000;
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    // Object 1 is the catalog, nodes 2 to 100001 form the chain and the page is object 100002.
    // Each node names the next number as its only kid, so the last node points to the page added
    // after the loop. Node 2 is the root and has no /Parent.
    for (int node = 2; node < depth + 2; ++node)
        objects.push_back("<< /Type /Pages " +
                          (node > 2 ? "/Parent " + std::to_string(node - 1) + " 0 R " : "") +
                          "/Kids [" + std::to_string(node + 1) + " 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent " + std::to_string(depth + 1) +
                      " 0 R /MediaBox [0 0 72 72] >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, and offsets[i] belongs to object i +
        // 1. The table below depends on that order.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // One entry more than there are objects, because the table starts with the free entry for
    // object 0.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const size_t offset : offsets) {
        // An entry must be exactly 20 bytes: 10 digits, a space, 5 digits, a space, the letter n,
        // a space and the line feed. Readers find an entry by multiplying, so another width would
        // shift all that follow.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// `pdf` is a function, so a document is built only when its test runs; the deep page tree isn't
// cheap. Lambdas without captures convert to this pointer type.
struct ErrorCase {
    const char* name;
    std::string (*pdf)();
    const char* message;
    size_t pagesKept = 0; // rendered before the failure
};

// googletest finds this through the parameter's type and uses it in its reports, where it would
// otherwise show the raw bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderError : public ::testing::TestWithParam<ErrorCase>, public ConverterFixture {};

TEST_P(RenderError, FailsWithItsMessage) {
    const ErrorCase& c = GetParam();
    const std::string path = writePdf(c.pdf());
    {
        // The inner block destroys the converter before the cache folder is checked below, since
        // the spill file is expected to go with it.
        TPDFToTiff converter(options());
        // Starts as true, so that a reset to false before the failure would be noticed.
        bool hasText = true;
        try {
            converter.PDFRenderFromFile(path, hasText);
            FAIL() << "no error";
        } catch (const ConverterError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(hasText) << "hasText must keep its value";
        EXPECT_EQ(converter.PageCount(), c.pagesKept);
    }
    // This overload of is_empty throws if the folder doesn't exist, so the check also needs the
    // folder to have been created.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("cache")));
}

// The last argument turns `name` into part of the test name, so names must be unique and made of
// letters, digits and underscores. PageMissingFromTheTree is the one case with a page kept: page 1
// is there, and the failure comes at page 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderError,
    ::testing::Values(
        ErrorCase{"Encrypted", [] { return EncryptPdf(OnePagePdf(), "secret"); },
                  "File is encrypted!"},
        ErrorCase{"NotAPdf", [] { return std::string("Hello, this is plain text.\n"); },
                  "PDF load Error"},
        ErrorCase{"ZeroBytes", [] { return std::string(); }, "PDF load Error"},
        ErrorCase{"TruncatedToItsHeader", [] { return OnePagePdf().substr(0, 40); },
                  "PDF load Error"},
        ErrorCase{"NoPages", NoPagesPdf, "PDF has no pages"},
        ErrorCase{"BrokenPageTree", BrokenTreePdf, "PDF has no pages"},
        // The library's own message.
        ErrorCase{"PageMissingFromTheTree", MissingPagePdf, "cannot find page 2 in page tree", 1},
        ErrorCase{"DeepPageTree", DeepPageTreePdf, "page tree too deep"},
        ErrorCase{"CyclicPageTree", CyclicPageTreePdf, "cycle in page tree"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class RenderFailure : public ::testing::Test, public ConverterFixture {};

TEST_F(RenderFailure, MissingFileIsALoadError) {
    TPDFToTiff converter(options());
    bool hasText = false;
    EXPECT_THROW(
        {
            try {
                converter.PDFRenderFromFile(folder.path("absent.pdf"), hasText);
            } catch (const ConverterError& e) {
                EXPECT_STREQ(e.what(), "PDF load Error");
                // EXPECT_THROW gives no access to the exception, so the message is checked inside
                // and the error passed on for the macro to see.
                throw;
            }
        },
        ConverterError);
}

// An encrypted PDF that opens with the empty password needs none.
TEST_F(RenderFailure, EncryptionWithAnEmptyPasswordIsNoObstacle) {
    TPDFToTiff converter(options());
    // Starts as true, so the false expected below shows that a successful call does write the
    // flag.
    bool hasText = true;
    converter.PDFRenderFromFile(writePdf(EncryptPdf(OnePagePdf(), "")), hasText);
    EXPECT_EQ(converter.PageCount(), 1u);
    EXPECT_FALSE(hasText);
    EXPECT_EQ(converter.DocInfo().at(1), "Title=Secret");
}

// A file cut in the middle is repaired as far as it goes.
TEST_F(RenderFailure, TruncatedFileKeepsWhatCanBeRead) {
    PdfBuilder pdf;
    for (int i = 0; i < 3; ++i)
        pdf.addPage(72, 72, "0 0 0 rg 5 5 20 20 re f");
    const std::string whole = pdf.finish();
    // The first "xref" is the start of the cross-reference table, so the cut removes the table and
    // the trailer but leaves the objects before them whole. All three pages can then be found by
    // scanning for objects.
    const std::string cut = whole.substr(0, whole.find("xref"));
    TPDFToTiff converter(options());
    bool hasText = true;
    converter.PDFRenderFromFile(writePdf(cut), hasText);
    EXPECT_EQ(converter.PageCount(), 3u);
}

// A page that takes longer than the limit fails the file in bounded time.
TEST_F(RenderFailure, PageOverTheTimeLimitFails) {
    std::string content;
    for (int i = 0; i < 100000; ++i) // seconds of drawing
        content += "0 0 0 rg 1 1 70 70 re f\n";
    PdfBuilder pdf;
    // The empty first page finishes well within the limit. It shows that the message counts pages
    // from 1 and that finished pages survive the failure.
    pdf.addPage(72, 72, "");
    pdf.addPage(72, 72, content);
    ConverterOptions o = options(1);
    o.pageTimeLimit = std::chrono::milliseconds(500);
    TPDFToTiff converter(o);
    bool hasText = true;
    try {
        converter.PDFRenderFromFile(writePdf(pdf.finish()), hasText);
        FAIL() << "no error";
    } catch (const ConverterError& e) {
        EXPECT_STREQ(e.what(), "Rendering page 2 took longer than 500 ms");
    }
    EXPECT_EQ(converter.PageCount(), 1u) << "pages before the failure stay";
    EXPECT_TRUE(hasText);
}

} // namespace

namespace {

std::string PagesPdf(int pages) {
    PdfBuilder pdf;
    for (int i = 0; i < pages; ++i)
        pdf.addPage(72, 72, "0 0 0 rg 5 5 20 20 re f");
    return pdf.finish();
}

// `message` also selects the expected outcome: with nullptr the conversion has to succeed with all
// `pages`.
struct LimitCase {
    int pages;
    int limit;
    const char* message; // nullptr: converted
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.pages << " pages, limit " << c.limit;
}

class PageLimit : public ::testing::TestWithParam<LimitCase>, public ConverterFixture {};

// The limit itself is still allowed: 3 pages pass with a limit of 3 and are refused with a limit
// of 2.
TEST_P(PageLimit, MorePagesThanTheLimitAreRefusedBeforeRendering) {
    const LimitCase& c = GetParam();
    ConverterOptions o = options();
    o.maxPages = c.limit;
    {
        TPDFToTiff converter(o);
        bool hasText = true;
        try {
            converter.PDFRenderFromFile(writePdf(PagesPdf(c.pages)), hasText);
            // Reached only when nothing was thrown, so a case that has a message fails here.
            EXPECT_EQ(c.message, nullptr) << "no error";
            EXPECT_EQ(converter.PageCount(), static_cast<size_t>(c.pages));
        } catch (const ConverterError& e) {
            // An error in a case that should convert ends the test here and prints what was
            // thrown.
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(converter.PageCount(), 0u) << "nothing rendered";
            // The refusal must come before document lines are kept, so that a later save can't
            // write those of a refused file.
            EXPECT_TRUE(converter.DocInfo().empty());
            EXPECT_TRUE(hasText);
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("cache")));
}

INSTANTIATE_TEST_SUITE_P(Cases, PageLimit,
                         ::testing::Values(LimitCase{3, 2, "PDF has 3 pages, more than 2"},
                                           LimitCase{3, 3, nullptr}, LimitCase{1, 1, nullptr},
                                           LimitCase{2, 1, "PDF has 2 pages, more than 1"}),
                         [](const auto& limit) {
                             // Gives names such as "3PagesLimit2"; each pair of pages and limit
                             // may appear once, since test names must be unique.
                             return std::to_string(limit.param.pages) + "PagesLimit" +
                                    std::to_string(limit.param.limit);
                         });

TEST(PageLimitDefault, IsFiveThousand) {
    EXPECT_EQ(ConverterOptions{}.maxPages, 5000);
}

class RealPageLimit : public ::testing::Test, public ConverterFixture {};

// One tiny page object stands for every page, which keeps the file small.
TEST_F(RealPageLimit, APdfOfFiveThousandAndOnePagesIsRefused) {
    PdfBuilder pdf;
    const int page = pdf.addPage(72, 72, "0 0 0 rg 5 5 20 20 re f");
    // Starts at 1 because addPage already added the first page: 1 + 5000 = 5001, one over the
    // limit.
    for (int i = 1; i < 5001; ++i)
        pdf.addPageAgain(page);
    TPDFToTiff converter(options());
    bool hasText = true;
    try {
        converter.PDFRenderFromFile(writePdf(pdf.finish()), hasText);
        FAIL() << "no error";
    } catch (const ConverterError& e) {
        EXPECT_STREQ(e.what(), "PDF has 5001 pages, more than 5000");
    }
    EXPECT_EQ(converter.PageCount(), 0u);
}

} // namespace
