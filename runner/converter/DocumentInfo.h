#pragma once
// The eight document-information lines handed to the OCR program, in their
// fixed order; an entry the PDF lacks gives an empty value.
#include <string>
#include <vector>

#include <mupdf/fitz.h>

class PdfDocument;

inline constexpr const char* kProducer = "Vellmark Scandor Pro";

// "Producer=Vellmark Scandor Pro", then Title, Company, CreationDate
// (the PDF's own text, not reformatted), Creator, Author, Subject, Keywords.
// Values are UTF-8, unchanged. Throws MuError.
std::vector<std::string> ReadDocumentInfo(fz_context* ctx, PdfDocument& document);
