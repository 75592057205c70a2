// A form that only an XFA processor can lay out is refused as a fault of
// the document, like an encrypted one; a static XFA form, whose pages carry
// their content, is rendered as any other PDF.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConverterFixture.h"
#include "PdfFixtures.h"

namespace {

// One page with `content` and the further page entries `pageExtra` under an
// AcroForm with the entries `form`.
std::string FormPdf(const std::string& form, const std::string& content,
                    const std::string& pageExtra = "") {
    PdfBuilder pdf;
    const int xfa = pdf.addStream("", "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"/>");
    std::string entries = form;
    for (size_t at; (at = entries.find("$XFA")) != std::string::npos;)
        entries.replace(at, 4, PdfBuilder::ref(xfa));
    pdf.addPage(72, 72, content, "<< >>", pageExtra);
    pdf.setCatalogExtra("/AcroForm << /Fields [] " + entries + " >>");
    return pdf.finish();
}

struct FormCase {
    const char* name;
    std::string pdf;
    bool refused;
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class XfaForm : public ::testing::TestWithParam<FormCase>, public ConverterFixture {};

TEST_P(XfaForm, IsRefusedOnlyWhenItsPagesCannotBeShownByRendering) {
    const FormCase& c = GetParam();
    {
        TPDFToTiff converter(options());
        bool hasText = true;
        try {
            converter.PDFRenderFromFile(writePdf(c.pdf), hasText);
            EXPECT_FALSE(c.refused) << "rendered";
            EXPECT_EQ(converter.PageCount(), 1u);
        } catch (const ConverterError& e) {
            EXPECT_TRUE(c.refused) << e.what();
            EXPECT_STREQ(e.what(), "Dynamic XFA form, cannot be rendered");
            EXPECT_EQ(e.cause(), ConverterError::Cause::Document);
            EXPECT_EQ(converter.PageCount(), 0u);
            EXPECT_TRUE(hasText);
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path("cache")));
}

const char* const kBar = "0 g 10 10 50 20 re f";

INSTANTIATE_TEST_SUITE_P(
    Forms, XfaForm,
    ::testing::Values(
        FormCase{"NeedsRendering", XfaFormPdf(true, false), true},
        // Marked so, it is refused whatever its shell page shows.
        FormCase{"NeedsRenderingWithAPleaseWaitPage", XfaFormPdf(true, true), true},
        FormCase{"NeedsRenderingWithoutXfa", FormPdf("/NeedsRendering true", kBar), true},
        FormCase{"XfaOverAnEmptyPage", XfaFormPdf(false, false), true},
        FormCase{"XfaOverAPageOfBlanks", FormPdf("/XFA $XFA", " \r\n\t "), true},
        FormCase{"StaticXfaForm", XfaFormPdf(false, true), false},
        FormCase{"StaticXfaFormMarkedSo", FormPdf("/XFA $XFA /NeedsRendering false", kBar), false},
        // Its fields show through their own appearances.
        FormCase{"XfaOverAPageOfFields",
                 FormPdf("/XFA $XFA", "",
                         "/Annots [<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] >>]"),
                 false},
        FormCase{"AcroFormWithoutXfa", FormPdf("", ""), false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
