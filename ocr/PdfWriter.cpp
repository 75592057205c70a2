#include "ocr/PdfWriter.h"

#include "ocr/Errors.h"
#include "ocr/PdfDate.h"

#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>
#include <stdexcept>

namespace glyphon {
namespace {

const char* const kFontName = "F1";
const char* const kImageName = "Im0";

// Maps every character code to itself: the codes are UTF-16 units.
const char* const kToUnicode =
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n"
    "/CMapType 2 def\n"
    "1 begincodespacerange\n"
    "<0000> <FFFF>\n"
    "endcodespacerange\n"
    "1 beginbfrange\n"
    "<0000> <FFFF> <0000>\n"
    "endbfrange\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n";

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || bytes.str().empty())
        throw OutputError("cannot read the text-layer font " + path);
    return bytes.str();
}

QPDFObjectHandle name(const std::string& n) {
    return QPDFObjectHandle::newName(n);
}
QPDFObjectHandle integer(long long v) {
    return QPDFObjectHandle::newInteger(v);
}

} // namespace

struct PdfWriter::Impl {
    std::string fontProgram;
    QPDF pdf;
    QPDFObjectHandle font;

    QPDFObjectHandle makeFont();
    QPDFObjectHandle makeImage(const EncodedImage& image);
};

QPDFObjectHandle PdfWriter::Impl::makeFont() {
    QPDFObjectHandle fontFile = pdf.newStream(fontProgram);
    fontFile.getDict().replaceKey("/Length1", integer(static_cast<long long>(fontProgram.size())));

    QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 0 500 1000]"
        " /ItalicAngle 0 /Ascent 1000 /Descent -1 /CapHeight 1000 /StemV 80 >>"));
    descriptor.replaceKey("/FontFile2", fontFile);

    // Every CID shows glyph 1: the font's only real glyph.
    std::string cidToGid(2 * 65536, '\0');
    for (size_t i = 1; i < cidToGid.size(); i += 2)
        cidToGid[i] = '\1';
    QPDFObjectHandle cidFont = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>"));
    cidFont.replaceKey("/FontDescriptor", descriptor);
    cidFont.replaceKey("/CIDToGIDMap", pdf.newStream(cidToGid));

    QPDFObjectHandle type0 = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H >>"));
    QPDFObjectHandle descendants = QPDFObjectHandle::newArray();
    descendants.appendItem(cidFont);
    type0.replaceKey("/DescendantFonts", descendants);
    type0.replaceKey("/ToUnicode", pdf.newStream(kToUnicode));
    return type0;
}

QPDFObjectHandle PdfWriter::Impl::makeImage(const EncodedImage& image) {
    QPDFObjectHandle stream = pdf.newStream();
    QPDFObjectHandle parms = QPDFObjectHandle::newNull();
    QPDFObjectHandle filter;
    switch (image.filter) {
    case EncodedImage::Filter::CcittG4:
        filter = name("/CCITTFaxDecode");
        parms = QPDFObjectHandle::newDictionary();
        parms.replaceKey("/K", integer(-1));
        parms.replaceKey("/Columns", integer(image.width));
        parms.replaceKey("/Rows", integer(image.height));
        if (image.blackIs1)
            parms.replaceKey("/BlackIs1", QPDFObjectHandle::newBool(true));
        break;
    case EncodedImage::Filter::Flate:
        filter = name("/FlateDecode");
        if (image.pngPredictor) {
            parms = QPDFObjectHandle::newDictionary();
            parms.replaceKey("/Predictor", integer(image.pngPredictor));
            parms.replaceKey("/Colors", integer(image.components));
            parms.replaceKey("/BitsPerComponent", integer(image.bitsPerComponent));
            parms.replaceKey("/Columns", integer(image.width));
        }
        break;
    case EncodedImage::Filter::Dct:
        filter = name("/DCTDecode");
        break;
    }
    stream.replaceStreamData(image.data, filter, parms);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", name("/XObject"));
    dict.replaceKey("/Subtype", name("/Image"));
    dict.replaceKey("/Width", integer(image.width));
    dict.replaceKey("/Height", integer(image.height));
    dict.replaceKey("/ColorSpace", name(image.components == 3 ? "/DeviceRGB" : "/DeviceGray"));
    dict.replaceKey("/BitsPerComponent", integer(image.bitsPerComponent));
    return stream;
}

PdfWriter::PdfWriter(const std::string& fontFile) : impl_(std::make_unique<Impl>()) {
    impl_->fontProgram = readWholeFile(fontFile);
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::begin(const DocumentInfo& info) {
    if (begun_)
        throw std::logic_error("PdfWriter::begin called twice");
    begun_ = true;
    info_ = info;
    impl_->pdf.emptyPDF();
    impl_->pdf.setSuppressWarnings(true);
    impl_->font = impl_->makeFont();
}

void PdfWriter::addPage(const PdfPage& page) {
    if (!begun_)
        throw std::logic_error("PdfWriter::addPage before begin");
    QPDF& pdf = impl_->pdf;
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey(std::string("/") + kImageName, impl_->makeImage(page.image));
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey(std::string("/") + kFontName, impl_->font);
    resources.replaceKey("/Font", fonts);

    QPDFObjectHandle mediaBox = QPDFObjectHandle::newArray();
    for (double v : {0.0, 0.0, page.geometry.widthPt(), page.geometry.heightPt()})
        mediaBox.appendItem(QPDFObjectHandle::newReal(pdfNumber(v)));

    QPDFObjectHandle pageDict = QPDFObjectHandle::newDictionary();
    pageDict.replaceKey("/Type", name("/Page"));
    pageDict.replaceKey("/MediaBox", mediaBox);
    pageDict.replaceKey("/Resources", resources);
    pageDict.replaceKey(
        "/Contents", pdf.newStream(pageContent(page.geometry, page.text, kImageName, kFontName)));
    QPDFPageDocumentHelper(pdf).addPage(pdf.makeIndirectObject(pageDict), false);
    ++pages_;
}

void PdfWriter::finishDocument(QPDF&, const DocumentInfo&) {}

void PdfWriter::configureOutput(QPDFWriter& writer) {
    writer.setObjectStreamMode(qpdf_o_generate);
}

void PdfWriter::end(std::FILE* out) {
    if (!begun_ || pages_ == 0)
        throw std::logic_error("PdfWriter::end without pages");
    QPDF& pdf = impl_->pdf;
    QPDFObjectHandle infoDict = QPDFObjectHandle::newDictionary();
    auto put = [&](const char* key, const std::string& value) {
        if (!value.empty())
            infoDict.replaceKey(key, QPDFObjectHandle::newUnicodeString(value));
    };
    put("/Producer", info_.producer);
    put("/Title", info_.title);
    put("/Author", info_.author);
    put("/Subject", info_.subject);
    put("/Keywords", info_.keywords);
    put("/Creator", info_.creator);
    put("/Company", info_.company);
    if (parsePdfDate(info_.creationDate))
        infoDict.replaceKey("/CreationDate", QPDFObjectHandle::newString(info_.creationDate));
    modified_ = localPdfDate(std::time(nullptr));
    infoDict.replaceKey("/ModDate", QPDFObjectHandle::newString(toPdfDateText(modified_)));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(infoDict));

    try {
        finishDocument(pdf, info_);
        QPDFWriter writer(pdf);
        writer.setOutputFile("PDF", out, false);
        // Images arrive compressed; compress only what qpdf made itself.
        writer.setCompressStreams(true);
        writer.setDecodeLevel(qpdf_dl_none);
        configureOutput(writer);
        writer.write();
    } catch (const OutputError&) {
        throw;
    } catch (const std::exception& e) {
        throw OutputError(std::string("the PDF cannot be written: ") + e.what());
    }
}

} // namespace glyphon
