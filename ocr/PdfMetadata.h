#pragma once
// The document information as the PDF states it twice: in the Info
// dictionary and, for PDF/A, in the XMP packet. Both are written from this
// one cleaned record, so that they hold the same characters and the same
// dates: PDF/A readers compare them entry by entry.
#include "ocr/DocumentInfo.h"
#include "ocr/PdfDate.h"

#include <optional>
#include <string>

namespace glyphon {

struct PdfMetadata {
    std::string producer, title, author, subject, keywords, creator, company;
    std::optional<PdfDate> created; // none when the source's text is not a date
    PdfDate modified;
};

// Cleans every text of `info` (cleanMetadataText) and parses its creation
// date strictly; a date that does not parse is left out.
PdfMetadata makePdfMetadata(const DocumentInfo& info, const PdfDate& modified);

// A text that both a PDF text string and XML character data hold unchanged:
// bytes that are not UTF-8 dropped, line ends made "\n" (an XML reader turns
// CR and CR LF into LF), tab and line feed kept, every other control
// character (C0, DEL, C1) and U+FFFE, U+FFFF dropped, and cut so that its
// UTF-16 form fits the 65535 bytes a PDF string may hold.
std::string cleanMetadataText(const std::string& utf8);

// The Info dictionary ("<< ... >>"): the non-empty texts and the dates in
// their canonical PDF form.
std::string infoDictionary(const PdfMetadata& metadata);

// A text as a PDF string: literal when it is printable ASCII, otherwise
// UTF-16BE with its byte-order mark, as hex.
std::string pdfTextString(const std::string& utf8);

} // namespace glyphon
