/*
 * Collects the lines in the order of the key list; Producer comes from the constant, so the PDF's
 * own entry is not read.
 */
#include "DocumentInfo.h"

#include "PdfDocument.h"

std::vector<std::string> ReadDocumentInfo(fz_context* ctx, PdfDocument& document) {
    std::vector<std::string> lines{std::string("Producer=") + kProducer};
    for (const char* key :
         {"Title", "Company", "CreationDate", "Creator", "Author", "Subject", "Keywords"})
        lines.push_back(std::string(key) + "=" + document.info(ctx, key).value_or(""));
    return lines;
}
