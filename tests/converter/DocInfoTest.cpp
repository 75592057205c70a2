// The document-information file: eight lines in a fixed order, CR LF after
// each, UTF-8, the Producer always ours; emptied once written.
#include <gtest/gtest.h>

#include "ConverterFixture.h"

namespace {

class DocInfo : public ::testing::Test, public ConverterFixture {
  protected:
    // Renders a one-page PDF with the Info dictionary `info` (none if empty).
    void render(TPDFToTiff& converter, const std::string& info) {
        // The converter comes from the caller because its document lines have to outlive this
        // call: a test renders here and then saves or inspects them itself.
        PdfBuilder pdf;
        pdf.addPage(72, 72, "");
        // With an empty `info` setInfo isn't called at all, which is a different input from an
        // Info dictionary without entries.
        if (!info.empty())
            pdf.setInfo(info);
        bool hasText = false;
        converter.PDFRenderFromFile(writePdf(pdf.finish()), hasText);
    }
};

TEST_F(DocInfo, WithoutMetadataHasSevenEmptyValues) {
    TPDFToTiff converter(options());
    render(converter, "");
    converter.SaveDocInfo(folder.path("info.DAT"));
    EXPECT_EQ(folder.read("info.DAT"), "Producer=Vellmark Scandor Pro\r\n"
                                       "Title=\r\n"
                                       "Company=\r\n"
                                       "CreationDate=\r\n"
                                       "Creator=\r\n"
                                       "Author=\r\n"
                                       "Subject=\r\n"
                                       "Keywords=\r\n");
}

TEST_F(DocInfo, WithAllEntriesKeepsTheirTextAndReplacesTheProducer) {
    TPDFToTiff converter(options());
    // Author is a hex string in UTF-16BE behind the byte order mark FEFF, so 00FC (ü) must come
    // out as the UTF-8 bytes C3 BC. In Subject the PDF itself holds a backslash and an n, which
    // PDF reads as a line feed; it stays a bare LF inside the value. Keywords keep their outer
    // spaces, and ModDate gets no line.
    render(converter,
           "<< /Producer (Other Producer 1.0) /Title (Jahresbericht) /Company (Vellmark GmbH) "
           "/CreationDate (D:20240102030405+01'00') /Creator (Scanner X) "
           "/Author <FEFF004D00FC006C006C00650072> /Subject (Zeile 1\\nZeile 2) "
           "/Keywords ( a, b ) /ModDate (D:20250101000000Z) >>");
    converter.SaveDocInfo(folder.path("info.DAT"));
    EXPECT_EQ(folder.read("info.DAT"), "Producer=Vellmark Scandor Pro\r\n"
                                       "Title=Jahresbericht\r\n"
                                       "Company=Vellmark GmbH\r\n"
                                       "CreationDate=D:20240102030405+01'00'\r\n"
                                       "Creator=Scanner X\r\n"
                                       "Author=M\xC3\xBCller\r\n"
                                       "Subject=Zeile 1\nZeile 2\r\n"
                                       "Keywords= a, b \r\n");
}

TEST_F(DocInfo, IsEmptiedByWritingSoASecondFileIsEmpty) {
    TPDFToTiff converter(options());
    render(converter, "");
    converter.SaveDocInfo(folder.path("first.DAT"));
    // The second save still creates its file; it has no lines left to write, not even the
    // Producer.
    converter.SaveDocInfo(folder.path("second.DAT"));
    EXPECT_TRUE(folder.exists("second.DAT"));
    EXPECT_EQ(folder.read("second.DAT"), "");
}

TEST_F(DocInfo, FailingToWriteThrowsAndStillEmptiesTheLines) {
    TPDFToTiff converter(options());
    render(converter, "<< /Title (T) >>");
    // Nothing creates the folder "missing", so the file can't be opened for writing.
    const std::string path = folder.path("missing/info.DAT");
    try {
        converter.SaveDocInfo(path);
        FAIL() << "no error for a missing folder";
    } catch (const ConverterError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // Checked on the same converter after the error, so lines of this document can't turn up in a
    // later save.
    EXPECT_TRUE(converter.DocInfo().empty());
}

} // namespace
