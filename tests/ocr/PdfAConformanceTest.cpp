// PDFA=YES, checked point by point against what PDF/A-1b asks of a file
// like ours. One document with every page form is made once and shared.
#include "BookmarkReading.h"
#include "OcrTestSupport.h"
#include "PdfAChecks.h"
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <set>

using namespace ocrtest;

namespace {

// Compared byte for byte with the decoded profile embedded in the document, so another sRGB
// profile, however close in colour, would fail the output intent test.
const char* const kProfile = "/usr/share/color/icc/sRGB.icc";

// Makes the sample document in `folder`; the exit status of Glyphon64.
int makeSample(const std::string& folder) {
    TempFolder work;
    work.mkdir("tmp/ScandorCache");
    work.chmod("tmp/ScandorCache", 0700); // the cache is private, as the runner makes it
    std::string source = work.path("tmp/ScandorCache/a.tif");
    std::string info = work.path("tmp/ScandorCache/a.DAT");
    TestPage page;
    page.lines = {{24, 60, 28, "Archive"}, {24, 110, 28, "Number"}};
    // The same two lines of text on a 1-bit, a gray and a colour page. Later tests count on this:
    // the text comes back three times, the bookmarks go to pages 1 to 3, and the G4 page must
    // yield a CCITT stream.
    writeTiff(source,
              {{page, PageForm::G4MinIsWhite},
               {page, PageForm::RgbLzwGray},
               {page, PageForm::RgbLzwColour}},
              work.mkdir("render"));
    // Several tests expect these values literally, so change both sides together. The title holds
    // the characters XML must escape, and the umlauts go beyond ASCII.
    writeInfo(info, {{"Title", "Prüfbericht <Entwurf> & Anhang"},
                     {"Company", "Müller GmbH"},
                     {"CreationDate", "D:20250301120000+01'00'"},
                     {"Creator", "Scanner 9000"},
                     {"Author", "Jürgen Weiß"},
                     {"Subject", "Qualität"},
                     {"Keywords", "PDF/A, Archiv"}});
    // Bookmarks too, nested and with titles beyond ASCII, as the runner
    // hands them over.
    std::ofstream(info + ".outline", std::ios::binary)
        << "Scandor-Outline 1\r\n1\t1\tPr\xC3\xBC"
           "fbericht\r\n2\t2\t\xE6\x97\xA5\xE6\x9C\xAC"
           " (Anhang)\r\n1\t3\tSchluss\r\n";
    // An earlier result must not outlive a failed run, or it could be taken for the new one.
    // Removing a file that is not there is no error.
    std::filesystem::remove(folder + "/a.pdf");
    return runGlyphon(work.path("bin"),
                      {"Source=" + source, "Dest=" + folder + "/a.pdf", "Info=" + info, "PDFA=YES",
                       "PID=SCANDOR-RUN-0000000001", "I=1"},
                      "Languages=eng\n", work.path("tmp"))
        .exitStatus;
}

// The path of the sample is static and set once for the suite, while each test gets a fresh
// fixture whose SetUp reads the file again. Tests have two views of it: `bytes` for what only the
// raw file shows, such as the header and the cross-reference table, and `pdf` for the parsed
// objects.
class PdfAConformanceTest : public ::testing::Test {
  protected:
    // Under ctest a setup test has made the sample once for all (the
    // environment names it); run alone, the suite makes its own.
    static void SetUpTestSuite() {
        // With a shared sample `folder` stays null, so the teardown deletes nothing and the file
        // remains for other processes.
        if (const char* shared = std::getenv("GLYPHON_PDFA_SAMPLE")) {
            sample = shared;
            return;
        }
        if (!haveTool("pdftoppm"))
            return;
        folder = new TempFolder;
        sample = folder->path("a.pdf");
        // An empty path does not exist, so after a failed run the assertion in SetUp stops each
        // test before it opens a missing or half-written file.
        if (makeSample(folder->root()) != 0)
            sample.clear();
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override {
        if (!haveTool("pdftoppm"))
            GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
        // A fatal failure here keeps the test body from running, so the tests may take `bytes` and
        // `pdf` as loaded.
        ASSERT_TRUE(std::filesystem::exists(sample)) << "no PDF/A sample was made";
        bytes = readFile(sample);
        pdf.processFile(sample.c_str());
    }

    std::vector<QPDFObjectHandle> streams() {
        std::vector<QPDFObjectHandle> found;
        // In PDF a stream is always an indirect object, so going through the indirect objects is
        // enough to find them.
        for (auto& object : pdf.getAllObjects())
            if (object.isStream())
                found.push_back(object);
        return found;
    }

    std::string xmp() {
        // Raw data is the XML itself only because the metadata stream carries no filter; with one,
        // the searches on this text would find nothing.
        auto buffer = pdf.getRoot().getKey("/Metadata").getRawStreamData();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }

    // The text of an XMP element, inside its rdf:Alt or rdf:Seq if it has one.
    static std::string xmpValue(const std::string& xmp, const std::string& element) {
        size_t at = xmp.find("<" + element + ">");
        if (at == std::string::npos)
            return "<none>";
        at += element.size() + 2;
        // The wrapper must follow the tag directly. The inner find goes to the rdf:li tag, the
        // outer one to the '>' that closes it, past any attributes such as a language, so the
        // value starts one character later. Only the first list item is read.
        for (const char* wrapper : {"<rdf:Alt>", "<rdf:Seq>"})
            if (xmp.compare(at, std::string(wrapper).size(), wrapper) == 0)
                at = xmp.find('>', xmp.find("<rdf:li", at)) + 1;
        // Ends at the next '<', which escaped text cannot contain; entities such as &lt; are left
        // for the caller to resolve.
        return xmp.substr(at, xmp.find('<', at) - at);
    }

    std::string infoValue(const char* key) {
        // Decodes the PDF text string, whichever encoding it is stored in, to UTF-8, so that it
        // can be compared with the XMP.
        return pdf.getTrailer().getKey("/Info").getKey(key).getUTF8Value();
    }

    static TempFolder* folder;
    static std::string sample;
    std::string bytes;
    QPDF pdf;
};

TempFolder* PdfAConformanceTest::folder = nullptr;
std::string PdfAConformanceTest::sample;

} // namespace

TEST_F(PdfAConformanceTest, VersionIs14) {
    EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.4\n");
    // The comment of four bytes above 127 that marks the file as binary.
    ASSERT_GT(bytes.size(), 15u);
    // The header with its newline takes bytes 0 to 8, so the comment starts at 9 and its four high
    // bytes are 10 to 13. The cast matters where char is signed: 0xE2 would otherwise read as -30.
    EXPECT_EQ(bytes[9], '%');
    for (int i = 10; i < 14; ++i)
        EXPECT_GE(static_cast<unsigned char>(bytes[static_cast<size_t>(i)]), 128);
}

TEST_F(PdfAConformanceTest, NoObjectStreamsNoCrossReferenceStreams) {
    for (auto& s : streams()) {
        auto type = s.getDict().getKey("/Type");
        EXPECT_FALSE(type.isNameAndEquals("/ObjStm"));
        EXPECT_FALSE(type.isNameAndEquals("/XRef"));
    }
    // The newline before the keyword keeps "startxref" from matching.
    EXPECT_NE(bytes.find("\nxref\n"), std::string::npos);
    EXPECT_NE(bytes.find("\ntrailer"), std::string::npos);
}

TEST_F(PdfAConformanceTest, XmpIdentifiesPdfA1b) {
    auto metadata = pdf.getRoot().getKey("/Metadata");
    ASSERT_TRUE(metadata.isStream());
    EXPECT_TRUE(metadata.getDict().getKey("/Type").isNameAndEquals("/Metadata"));
    EXPECT_TRUE(metadata.getDict().getKey("/Subtype").isNameAndEquals("/XML"));
    EXPECT_FALSE(metadata.getDict().hasKey("/Filter"))
        << "PDF/A-1 forbids a filtered metadata stream";
    std::string x = xmp();
    // Searching backwards from position 0 can match only there, so nothing may precede the packet
    // header.
    EXPECT_EQ(x.rfind("<?xpacket begin=", 0), 0u);
    EXPECT_NE(x.find("<?xpacket end="), std::string::npos);
    EXPECT_EQ(xmpValue(x, "pdfaid:part"), "1");
    EXPECT_EQ(xmpValue(x, "pdfaid:conformance"), "B");
}

TEST_F(PdfAConformanceTest, XmpAgreesWithDocumentInformation) {
    std::string x = xmp();
    auto unescape = [](std::string s) {
        // The ampersand comes last: "&amp;lt;" must end as "&lt;", and resolving "&amp;" first
        // would turn it into "<".
        for (auto [from, to] :
             {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
            for (size_t p; (p = s.find(from)) != std::string::npos;)
                s.replace(p, std::string(from).size(), to);
        return s;
    };
    EXPECT_EQ(infoValue("/Title"), "Prüfbericht <Entwurf> & Anhang");
    EXPECT_EQ(unescape(xmpValue(x, "dc:title")), infoValue("/Title"));
    EXPECT_EQ(unescape(xmpValue(x, "dc:creator")), infoValue("/Author"));
    EXPECT_EQ(unescape(xmpValue(x, "dc:description")), infoValue("/Subject"));
    EXPECT_EQ(unescape(xmpValue(x, "pdf:Keywords")), infoValue("/Keywords"));
    EXPECT_EQ(unescape(xmpValue(x, "pdf:Producer")), "Vellmark Scandor Pro");
    EXPECT_EQ(infoValue("/Producer"), "Vellmark Scandor Pro");
    EXPECT_EQ(unescape(xmpValue(x, "xmp:CreatorTool")), infoValue("/Creator"));
    EXPECT_EQ(infoValue("/CreationDate"), "D:20250301120000+01'00'");
    EXPECT_EQ(xmpValue(x, "xmp:CreateDate"), "2025-03-01T12:00:00+01:00");
    // ModDate and xmp:ModifyDate: the same moment in the two notations.
    std::string mod = infoValue("/ModDate");
    std::string modify = xmpValue(x, "xmp:ModifyDate");
    // "D:" and 14 digits make 16 characters, "2025-03-01T12:00:00" makes 19. Shorter values stop
    // here, as substr throws when it starts past the end.
    ASSERT_GE(mod.size(), 16u);
    ASSERT_GE(modify.size(), 19u);
    // Drops the separators from the XMP form: "2025-03-01T12:00:00" becomes "20250301120000", the
    // digits after "D:". The zone offsets are not compared here.
    EXPECT_EQ(mod.substr(2, 14), modify.substr(0, 4) + modify.substr(5, 2) + modify.substr(8, 2) +
                                     modify.substr(11, 2) + modify.substr(14, 2) +
                                     modify.substr(17, 2));
}

TEST_F(PdfAConformanceTest, OutputIntentIsSrgb) {
    auto intents = pdf.getRoot().getKey("/OutputIntents");
    ASSERT_TRUE(intents.isArray());
    ASSERT_EQ(intents.getArrayNItems(), 1);
    auto intent = intents.getArrayItem(0);
    EXPECT_TRUE(intent.getKey("/S").isNameAndEquals("/GTS_PDFA1"));
    EXPECT_TRUE(intent.getKey("/OutputConditionIdentifier").isString());
    auto profile = intent.getKey("/DestOutputProfile");
    ASSERT_TRUE(profile.isStream());
    EXPECT_EQ(profile.getDict().getKey("/N").getIntValue(), 3);
    // Decoded through its filters, so the comparison does not depend on how the profile was
    // compressed.
    auto data = profile.getStreamData(qpdf_dl_all);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
              readFile(kProfile));
}

TEST_F(PdfAConformanceTest, FileHasAnId) {
    auto id = pdf.getTrailer().getKey("/ID");
    ASSERT_TRUE(id.isArray());
    ASSERT_EQ(id.getArrayNItems(), 2);
    EXPECT_TRUE(id.getArrayItem(0).isString());
    EXPECT_EQ(id.getArrayItem(0).getStringValue().size(), 16u);
}

TEST_F(PdfAConformanceTest, EveryFontIsEmbedded) {
    int fonts = 0;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        auto fontDict = page.getObjectHandle().getKey("/Resources").getKey("/Font");
        ASSERT_TRUE(fontDict.isDictionary());
        for (auto& [name, font] : fontDict.ditems()) {
            ++fonts;
            std::vector<QPDFObjectHandle> descriptors;
            // A composite font has no descriptor of its own; its descendant font carries it.
            // Simple fonts hold theirs directly.
            if (font.getKey("/Subtype").isNameAndEquals("/Type0"))
                for (auto& descendant : font.getKey("/DescendantFonts").aitems())
                    descriptors.push_back(descendant.getKey("/FontDescriptor"));
            else
                descriptors.push_back(font.getKey("/FontDescriptor"));
            for (auto& d : descriptors) {
                ASSERT_TRUE(d.isDictionary()) << name;
                EXPECT_TRUE(d.getKey("/FontFile").isStream() || d.getKey("/FontFile2").isStream() ||
                            d.getKey("/FontFile3").isStream())
                    << name << " is not embedded";
            }
        }
    }
    // Counted once for each page that lists it, so one font shared by three pages counts as 3. The
    // exact number also keeps the test from passing when no font is found.
    EXPECT_EQ(fonts, 3);
}

TEST_F(PdfAConformanceTest, NoTransparency) {
    for (auto& object : pdf.getAllObjects()) {
        if (!object.isDictionary() && !object.isStream())
            continue;
        auto dict = object.isStream() ? object.getDict() : object;
        // In a graphics state /SMask may be the name /None, which switches masking off; any other
        // value is a real soft mask.
        EXPECT_FALSE(dict.hasKey("/SMask") && !dict.getKey("/SMask").isNameAndEquals("/None"));
        EXPECT_FALSE(dict.hasKey("/Group"));
        for (const char* alpha : {"/CA", "/ca"}) {
            if (dict.hasKey(alpha)) {
                EXPECT_EQ(dict.getKey(alpha).getNumericValue(), 1.0);
            }
        }
        if (dict.hasKey("/BM")) {
            EXPECT_TRUE(dict.getKey("/BM").isNameAndEquals("/Normal") ||
                        dict.getKey("/BM").isNameAndEquals("/Compatible"));
        }
        EXPECT_FALSE(dict.getKey("/Interpolate").isBool() &&
                     dict.getKey("/Interpolate").getBoolValue());
    }
}

TEST_F(PdfAConformanceTest, NoLzwNoJpeg2000) {
    std::set<std::string> filters;
    for (auto& s : streams()) {
        auto filter = s.getDict().getKey("/Filter");
        // /Filter is a name for one filter and an array for a chain; a stream without it adds
        // nothing.
        if (filter.isName())
            filters.insert(filter.getName());
        if (filter.isArray())
            for (auto& f : filter.getArrayAsVector())
                filters.insert(f.getName());
    }
    EXPECT_FALSE(filters.count("/LZWDecode"));
    EXPECT_FALSE(filters.count("/JPXDecode"));
    EXPECT_TRUE(filters.count("/CCITTFaxDecode")); // the 1-bit page kept its coding
}

TEST_F(PdfAConformanceTest, NotEncrypted) {
    EXPECT_FALSE(pdf.getTrailer().hasKey("/Encrypt"));
    EXPECT_FALSE(pdf.isEncrypted());
}

TEST_F(PdfAConformanceTest, NoJavaScriptNoActions) {
    EXPECT_FALSE(pdf.getRoot().hasKey("/OpenAction"));
    EXPECT_FALSE(pdf.getRoot().hasKey("/Names"));
    for (auto& object : pdf.getAllObjects()) {
        if (!object.isDictionary())
            continue;
        // The sample has bookmarks, so this also means that they reach their pages by a
        // destination, not by a /A action.
        for (const char* key : {"/AA", "/A", "/JS", "/JavaScript"})
            EXPECT_FALSE(object.hasKey(key)) << key;
        EXPECT_FALSE(object.getKey("/S").isNameAndEquals("/JavaScript"));
    }
}

TEST_F(PdfAConformanceTest, WithinTheLimitsAndTheXmpAgreesWithTheInfoDictionary) {
    const PdfAReport report = checkPdfA(sample);
    EXPECT_TRUE(report.problems.empty()) << report.summary();
}

// Outlines are allowed in PDF/A-1b; their titles are text strings like the
// document information's.
TEST_F(PdfAConformanceTest, BookmarksCarriedWithTheirPages) {
    const BookmarkReport report = readBookmarks(sample);
    // The message is evaluated only on failure, when the list has a first entry.
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    // Level, title and page match the outline written in makeSample, where the page comes before
    // the title: "2", "2" there is level 2 on page 2 here.
    const std::vector<ReadBookmark> expected{{1,
                                              "Pr\u00FC"
                                              "fbericht",
                                              1, true},
                                             {2, "\u65E5\u672C (Anhang)", 2, true},
                                             {1, "Schluss", 3, true}};
    EXPECT_EQ(report.bookmarks, expected);
}

TEST_F(PdfAConformanceTest, TextLayerStillThere) {
    auto words = extractWords(sample);
    std::string text;
    for (auto& w : words)
        text += w.text + " ";
    EXPECT_EQ(text, "Archive Number Archive Number Archive Number ");
}

int main(int argc, char** argv) {
    // Handled before GoogleTest sees the arguments: makes the sample in the given folder and runs
    // no test. Any failure of the program becomes exit status 1.
    if (argc == 3 && std::string(argv[1]) == "--make-sample") {
        std::filesystem::create_directories(argv[2]);
        return makeSample(argv[2]) == 0 ? 0 : 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
