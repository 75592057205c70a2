#pragma once
// The document-information file that the runner writes beside the TIFF:
// UTF-8, CR LF after every line, the keys Producer, Title, Company,
// CreationDate, Creator, Author, Subject, Keywords in this order.
#include <string>

namespace glyphon {

struct DocumentInfo {
    std::string producer = "Vellmark Scandor Pro";
    std::string title;
    std::string company;
    std::string creationDate; // PDF date text as in the source, e.g. D:20250301120000+01'00'
    std::string creator;
    std::string author;
    std::string subject;
    std::string keywords;
};

// Parses the file's text. A line that does not begin with the next key of
// the fixed order continues the value before it (values may hold line
// breaks). Text that is not valid UTF-8 is read as Latin-1, so that a file
// of an older writer still keeps its letters. Unknown lines before the first
// key are ignored.
DocumentInfo parseDocumentInfo(const std::string& text);

// Reads and parses the file; throws InputError when it cannot be read.
DocumentInfo readDocumentInfo(const std::string& path);

} // namespace glyphon
