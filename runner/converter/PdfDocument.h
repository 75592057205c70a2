#pragma once
// One open PDF, shared by the render threads. MuPDF's document is not
// thread-safe, so every call that touches it takes the document's lock; what
// a page yields (its display list) is independent of the document and can be
// replayed on any thread.
#include <mutex>
#include <optional>
#include <string>

#include "MuPdf.h"

struct PageContent {
    MuDisplayList list; // the page with its annotations and form fields
    fz_rect bounds;     // in points, rotation applied
};

class PdfDocument {
  public:
    // Opens `path` as a PDF. Throws ConverterError "File is encrypted!" when
    // the file needs a password and "PDF load Error" when it cannot be opened.
    PdfDocument(fz_context* ctx, const std::string& path);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Number of pages. Throws ConverterError "Import Error" when the page
    // tree cannot be read.
    int pageCount(fz_context* ctx);
    // A value of the document information dictionary as UTF-8, or nothing
    // when the entry is missing. `key` is the entry's name ("Title").
    std::optional<std::string> info(fz_context* ctx, const std::string& key);
    // Loads page `index` (from 0) on the calling thread's context into a
    // display list. Throws MuError with MuPDF's message.
    PageContent loadPage(fz_context* ctx, int index, fz_cookie* cookie);

  private:
    std::mutex lock_;
    MuDocument document_;
};
