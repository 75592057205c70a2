#pragma once
// The PDF/A-1b form of the searchable PDF: besides the file form every PDF
// of this program has (PDF 1.4, classic cross-reference table, no object
// streams), XMP metadata that agrees with the document information, and an
// sRGB output intent. The rest of
// what PDF/A-1b asks (embedded font, no transparency, no LZW or JPEG 2000,
// no encryption, no actions) holds for every PDF this program writes.
#include "ocr/PdfWriter.h"

namespace glyphon {

class PdfAWriter : public PdfWriter {
  public:
    // `iccProfile`: an ICC version 2 sRGB profile. Throws OutputError when
    // either file cannot be read.
    PdfAWriter(const std::string& fontFile, const std::string& iccProfile);

  protected:
    void finishDocument(const PdfMetadata& metadata) override;

  private:
    std::string profile_;
};

} // namespace glyphon
