#include "ocr/PdfAWriter.h"

#include "ocr/Errors.h"
#include "ocr/Xmp.h"

#include <fstream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>

namespace glyphon {

PdfAWriter::PdfAWriter(const std::string& fontFile, const std::string& iccProfile)
    : PdfWriter(fontFile) {
    std::ifstream in(iccProfile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    profile_ = bytes.str();
    // Bytes 36..39 of every ICC profile are its signature "acsp".
    if (!in || profile_.size() < 128 || profile_.compare(36, 4, "acsp") != 0)
        throw OutputError("cannot read the sRGB colour profile " + iccProfile);
}

void PdfAWriter::finishDocument(QPDF& pdf, const DocumentInfo& info) {
    QPDFObjectHandle root = pdf.getRoot();

    // The metadata stream stays uncompressed: PDF/A-1 forbids a filter on it,
    // and qpdf leaves /Type /Metadata streams as they are.
    QPDFObjectHandle metadata =
        pdf.newStream(buildXmpPacket(info, parsePdfDate(info.creationDate), modificationDate()));
    metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", metadata);

    QPDFObjectHandle icc = pdf.newStream(profile_);
    icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle intent = QPDFObjectHandle::parse(
        "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1)"
        " /Info (sRGB IEC61966-2.1) /RegistryName (http://www.color.org) >>");
    intent.replaceKey("/DestOutputProfile", icc);
    QPDFObjectHandle intents = QPDFObjectHandle::newArray();
    intents.appendItem(pdf.makeIndirectObject(intent));
    root.replaceKey("/OutputIntents", intents);
}

void PdfAWriter::configureOutput(QPDFWriter& writer) {
    writer.forcePDFVersion("1.4");
    writer.setObjectStreamMode(qpdf_o_disable);
}

} // namespace glyphon
