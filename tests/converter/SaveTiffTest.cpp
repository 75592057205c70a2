// The multi-page TIFF: nothing left behind on failure, any byte-string path,
// and no trace of the page store's spill file.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConverterFixture.h"

namespace {

class SaveTiff : public ::testing::Test, public ConverterFixture {
  protected:
    std::string twoPagePdf() const {
        PdfBuilder pdf;
        pdf.addPage(72, 72, "0 g 10 10 20 20 re f");
        pdf.addPage(36, 72, "0 g 10 10 5 5 re f");
        return pdf.finish();
    }
};

TEST_F(SaveTiff, FailureThrowsTheLibraryMessageAndLeavesNoFile) {
    TPDFToTiff converter(options());
    bool hasText = true;
    converter.PDFRenderFromFile(writePdf(twoPagePdf()), hasText);
    const std::string path = folder.path("missing/out.tif");
    try {
        converter.SaveTiff(path);
        FAIL() << "no error";
    } catch (const ConverterError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(folder.exists("missing/out.tif"));
}

// File names are bytes: blanks, quotes, a line break, Latin-1 bytes.
TEST_F(SaveTiff, TakesAnyBytesAsFileNames) {
    const std::string odd = "a b \"c\" 'd'\nf \xE4\xF6";
    TPDFToTiff converter(options());
    bool hasText = true;
    converter.PDFRenderFromFile(writePdf(twoPagePdf(), odd + ".pdf"), hasText);
    converter.SaveTiff(folder.path(odd + ".tif"));
    converter.SaveDocInfo(folder.path(odd + ".DAT"));
    EXPECT_EQ(ReadTiffPages(folder.path(odd + ".tif")).size(), 2u);
    EXPECT_TRUE(folder.exists(odd + ".DAT"));
}

// The spill file has no name in the cache folder, so nothing can be left
// there, whatever way the converter ends.
TEST_F(SaveTiff, LeavesNothingInTheCacheFolder) {
    {
        TPDFToTiff converter(options());
        bool hasText = true;
        converter.PDFRenderFromFile(writePdf(twoPagePdf()), hasText);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path("cache")));
        converter.SaveTiff(folder.path("out.tif"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("cache")));
}

} // namespace
