#pragma once
// The XMP metadata packet of a PDF/A-1b file: identification (part 1,
// conformance B) and the same document information as the Info dictionary,
// in the properties that PDF/A maps it to. Entries that the Info dictionary
// leaves out are left out here too.
#include "ocr/DocumentInfo.h"
#include "ocr/PdfDate.h"

#include <optional>
#include <string>

namespace glyphon {

std::string buildXmpPacket(const DocumentInfo& info, const std::optional<PdfDate>& created,
                           const PdfDate& modified);

// Text made safe for XML character data: markup characters escaped, and
// characters XML 1.0 cannot hold dropped.
std::string xmlEscape(const std::string& utf8);

} // namespace glyphon
