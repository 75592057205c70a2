#pragma once
// One open PDF, shared by the render threads. MuPDF's document is not
// thread-safe, so every call that touches it takes the document's lock; what
// a page yields (its display list) is independent of the document and can be
// replayed on any thread.
#include <atomic>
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
    // the file needs a password and "PDF load Error" when it cannot be
    // opened or read as a PDF. A file that cannot be opened, and a failing
    // read, are of cause System ("PDF read Error" for a read): the same bytes
    // may well be read next time. A page tree deeper than any real one
    // throws "page tree too deep", one that leads back into itself "cycle in
    // page tree".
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

    // The errno of the first read of the file that failed, 0 while none
    // did. MuPDF takes a failed read for the end of the file and may repair
    // the document from what it got: whatever it rendered since is not the
    // document, whether or not MuPDF reported an error.
    int readError() const { return readError_.load(); }
    // Throws ConverterError "PDF read Error" (System) when a read failed.
    void checkReads() const;

  private:
    void checkPageTree(fz_context* ctx);

    std::atomic<int> readError_{0};
    std::mutex lock_;
    MuDocument document_;
};
