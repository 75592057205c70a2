#include "ocr/PdfAWriter.h"

#include "ocr/Errors.h"
#include "ocr/Xmp.h"

#include <fstream>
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

void PdfAWriter::finishDocument(const PdfMetadata& metadata) {
    // The metadata stream stays uncompressed: PDF/A-1 readers must find the
    // packet without a filter.
    const int packet =
        writeStream("/Type /Metadata /Subtype /XML", buildXmpPacket(metadata), false);
    const int icc = writeStream("/N 3", profile_, true);
    const int intent = writeObject(
        "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1)"
        " /Info (sRGB IEC61966-2.1) /RegistryName (http://www.color.org) /DestOutputProfile " +
        std::to_string(icc) + " 0 R >>");
    addToCatalog("/Metadata " + std::to_string(packet) + " 0 R /OutputIntents [" +
                 std::to_string(intent) + " 0 R]");
}

} // namespace glyphon
