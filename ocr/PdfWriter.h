#pragma once
// Writes the searchable PDF: begin, one addPage per page in order, end.
// Subclasses add to the finished document and set the output form through
// the two hooks; the order and counting stay here. Built on qpdf, which
// keeps the document in memory until end() writes it. Not thread-safe.
#include "ocr/DocumentInfo.h"
#include "ocr/ImageEncoder.h"
#include "ocr/PageText.h"
#include "ocr/PdfDate.h"
#include "ocr/TextLayer.h"

#include <cstdio>
#include <memory>
#include <string>

class QPDF;
class QPDFWriter;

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

    void begin(const DocumentInfo& info);
    void addPage(const PdfPage& page);
    // Writes the whole document to `out`, which the caller owns and
    // flushes. Throws OutputError.
    void end(std::FILE* out);

    int pageCount() const { return pages_; }

  protected:
    // Called once all pages and the document information are in.
    virtual void finishDocument(QPDF& pdf, const DocumentInfo& info);
    // Sets the file form (version, object streams) before writing.
    virtual void configureOutput(QPDFWriter& writer);
    // The modification date written into the document information.
    const PdfDate& modificationDate() const { return modified_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    DocumentInfo info_;
    PdfDate modified_;
    int pages_ = 0;
    bool begun_ = false;
};

} // namespace glyphon
