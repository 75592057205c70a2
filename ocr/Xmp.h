#pragma once
// The XMP metadata packet of a PDF/A-1b file: identification (part 1,
// conformance B) and the same document information as the Info dictionary
// (both written from one PdfMetadata), in the properties that PDF/A maps it
// to. Entries that the Info dictionary leaves out are left out here too.
#include "ocr/PdfMetadata.h"

#include <string>

namespace glyphon {

std::string buildXmpPacket(const PdfMetadata& metadata);

// Text made safe for XML character data: markup characters escaped, and
// bytes that are not UTF-8 and characters XML 1.0 cannot hold dropped.
std::string xmlEscape(const std::string& utf8);

} // namespace glyphon
