// Writes a first corpus for the fuzz target into the folder given: small
// PDFs of every kind the converter treats differently.
#include <cstdio>
#include <fstream>
#include <string>

#include "MuPdfTools.h"
#include "PdfBuilder.h"

namespace {

// Helvetica is one of PDF's standard fonts, so the seed needs no embedded font file.
const char* kFont = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// Truncates an existing file, so a second run replaces the seeds; the folder must exist, since
// ofstream creates none. Binary mode keeps the PDF's bytes and offsets unchanged.
void Save(const std::string& folder, const std::string& name, const std::string& pdf) {
    std::ofstream(folder + "/" + name, std::ios::binary) << pdf;
}

// An image fills the unit square, and `cm` scales and moves it: "20 0 0 20 5 5" gives 20 by 20
// points with the lower left corner at (5, 5), "72 0 0 72 0 0" the whole page.
std::string ImagePage(const std::string& dict, const std::string& data, const std::string& cm) {
    PdfBuilder pdf;
    const int image = pdf.addStream(dict, data);
    pdf.addPage(72, 72, "q " + cm + " cm /I Do Q",
                "<< /XObject << /I " + PdfBuilder::ref(image) + " >> >>");
    return pdf.finish();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];

    PdfBuilder text;
    text.addPage(72, 72, "BT /F1 12 Tf 5 5 Td (Hello) Tj ET", kFont);
    text.addPage(72, 72, "0 0 1 rg 5 5 20 20 re f 1 0 0 RG 2 w 0 0 m 72 72 l S");
    // One text is UTF-16 with a byte order mark, the others are plain literals, so both string
    // forms get read.
    text.setInfo("<< /Title (T) /Author <FEFF004D00FC> /Company (C) /CreationDate (D:2024) >>");
    Save(out, "text.pdf", text.finish());
    Save(out, "encrypted.pdf", EncryptPdf(text.finish(), "secret"));
    Save(out, "encrypted-empty.pdf", EncryptPdf(text.finish(), ""));

    // One byte per row of eight pixels. None may be zero: the string is built from a literal and
    // would end there.
    const std::string bits = "\x0F\x0F\x0F\x0F\xF0\xF0\xF0\xF0";
    Save(out, "bit1.pdf",
         ImagePage(PdfBuilder::imageDict(8, 8, 1, "/DeviceGray"), bits, "20 0 0 20 5 5"));
    // The same bits as a stencil, painted in the current fill colour; a mask may have no colour
    // space, hence the dictionary by hand.
    Save(out, "mask.pdf",
         ImagePage("/Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 1 "
                   "/ImageMask true",
                   bits, "20 0 0 20 5 5"));
    // 4 x 4 pixels of one byte make the 16 samples; the RGB image below needs 2 x 2 x 3 = 12.
    Save(out, "gray.pdf",
         ImagePage(PdfBuilder::imageDict(4, 4, 8, "/DeviceGray"), std::string(16, '\x40'),
                   "72 0 0 72 0 0"));
    Save(out, "rgb.pdf",
         ImagePage(PdfBuilder::imageDict(2, 2, 8, "/DeviceRGB"), std::string(12, '\x80'),
                   "72 0 0 72 0 0"));

    // Whole-page 1-bit images at the fuzzer's render resolution (75 dpi),
    // plain and Group 4.
    const std::vector<uint8_t> black =
        PackBits(75, 75, [](int x, int y) { return (x * y) % 7 == 0; });
    Save(out, "page-bits.pdf",
         ImagePage(PdfBuilder::imageDict(75, 75, 1, "/DeviceGray"), GraySamples(black),
                   "72 0 0 72 0 0"));
    // /K -1 selects Group 4. /Columns and /Rows must match the size given to CompressG4.
    Save(out, "page-g4.pdf",
         ImagePage(PdfBuilder::imageDict(75, 75, 1, "/DeviceGray") +
                       " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 75 /Rows 75 >>",
                   CompressG4(black, 75, 75), "72 0 0 72 0 0"));

    PdfBuilder forms;
    // Field and annotation in one object, which both the page and the form's field list refer to.
    // It has no appearance stream, only the value and /DA.
    const int widget = forms.add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (n) /V (Value) "
                                 "/Rect [5 20 70 50] /F 4 /DA (/Helv 20 Tf 0 g) >>");
    forms.addPage(72, 72, "", "<< >>", "/Annots [" + PdfBuilder::ref(widget) + "]");
    forms.setCatalogExtra("/AcroForm << /Fields [" + PdfBuilder::ref(widget) + "] >>");
    Save(out, "form.pdf", forms.finish());

    // Nested bookmarks, one to a named destination; an XFA form.
    PdfBuilder marked;
    // Reserves the object numbers first, because parent and child entries refer to each other;
    // set() fills them in below.
    const int outlines = marked.add("null");
    const int chapter = marked.add("null");
    const int section = marked.add("null");
    const int page = marked.addPage(72, 72, "0 g 10 10 20 20 re f");
    marked.set(outlines, "<< /Type /Outlines /First " + PdfBuilder::ref(chapter) + " /Last " +
                             PdfBuilder::ref(chapter) + " /Count 1 >>");
    marked.set(chapter, "<< /Title (Kapitel) /Parent " + PdfBuilder::ref(outlines) + " /First " +
                            PdfBuilder::ref(section) + " /Last " + PdfBuilder::ref(section) +
                            " /Count 1 /Dest [" + PdfBuilder::ref(page) + " /Fit] >>");
    // Names its destination (n), which is found through the /Dests name tree below, whereas the
    // chapter points at the page directly.
    marked.set(section,
               "<< /Title <FEFF00DC> /Parent " + PdfBuilder::ref(chapter) + " /Dest (n) >>");
    marked.setCatalogExtra("/Outlines " + PdfBuilder::ref(outlines) +
                           " /Names << /Dests << /Names [(n) [" + PdfBuilder::ref(page) +
                           " /XYZ 0 72 0]] >> >>");
    Save(out, "bookmarks.pdf", marked.finish());

    PdfBuilder xfa;
    xfa.addPage(72, 72, "");
    // The field list is empty, so only the /XFA entry marks this as a form.
    xfa.setCatalogExtra("/AcroForm << /Fields [] /XFA (<xdp:xdp/>) >>");
    Save(out, "xfa.pdf", xfa.finish());
    return 0;
}
