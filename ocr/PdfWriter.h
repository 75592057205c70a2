#pragma once
// Writes the searchable PDF as its pages come: begin() writes the header and
// the text-layer font, every addPage() writes that page's image, content and
// page objects at once, and end() writes the small document-level objects
// (the /Pages nodes of the page tree, document information, bookmarks,
// catalog), the
// cross-reference table and the trailer. A document of any length so holds one page in memory, not
// all of them. The file form is PDF 1.4 with a classic cross-reference
// table and no object streams: what PDF/A-1b asks, and what every reader
// takes. Subclasses add document-level objects through finishDocument.
// Not thread-safe.
#include "ocr/DocumentInfo.h"
#include "ocr/ImageEncoder.h"
#include "ocr/Outline.h"
#include "ocr/PageText.h"
#include "ocr/PageTree.h"
#include "ocr/PdfMetadata.h"
#include "ocr/TextLayer.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace glyphon {

struct PdfPage {
    PageGeometry geometry;
    EncodedImage image;
    PageText text; // no lines: a page without text
};

class PdfWriter {
  public:
    // `fontFile`: the glyphless TrueType font (Tesseract's pdf.ttf) that
    // carries the invisible text; it is embedded. Throws OutputError when it
    // cannot be read.
    explicit PdfWriter(const std::string& fontFile);
    virtual ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // `out` is written from its current position on; the caller owns it and
    // flushes it after end(). Every call throws OutputError when writing
    // fails.
    void begin(const DocumentInfo& info, std::FILE* out);
    void addPage(const PdfPage& page);
    // Bookmarks for the document, written by end() (see PdfOutline.h); an
    // item whose page the document does not have leads nowhere.
    void setOutline(std::vector<OutlineItem> items) { outline_ = std::move(items); }
    void end();

    int pageCount() const { return pageTree_.pageCount(); }

  protected:
    // Called in end() once the pages and the Info dictionary are written,
    // before the catalog, with the document information the Info
    // dictionary holds.
    virtual void finishDocument(const PdfMetadata& metadata);

    // For finishDocument: writes an object (a dictionary or array in PDF
    // syntax) or a stream (its dictionary entries without << >>, and its
    // bytes, Flate-compressed when `compress`) and returns its number.
    int writeObject(const std::string& body);
    int writeStream(const std::string& entries, const std::string& data, bool compress);
    // Entries (PDF syntax) that the catalog gets besides its page tree.
    void addToCatalog(const std::string& entries) { catalogExtra_ += " " + entries; }

  private:
    void put(const std::string& bytes);
    int beginObject();
    // An object whose number is handed out now and which is written later
    // by writeReservedObject.
    int reserveObject();
    void writeReservedObject(int object, const std::string& body);
    int writePageTree();
    void writeFont();
    int writeImage(const EncodedImage& image);

    std::string fontProgram_;
    std::FILE* out_ = nullptr;
    std::uint64_t written_ = 0;
    std::vector<std::uint64_t> offsets_; // of object n at n - 1; 0: not yet written
    PageTree pageTree_;
    std::vector<int> pageObjects_; // of page n at n - 1
    std::vector<OutlineItem> outline_;
    int font_ = 0;
    std::string catalogExtra_;
    DocumentInfo info_;
    bool begun_ = false;
};

} // namespace glyphon
