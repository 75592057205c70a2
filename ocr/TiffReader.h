#pragma once
// The pages of a multi-page TIFF, read one after the other through libtiff.
// Handles what the runner's converter writes (1-bit CCITT G4 with either
// photometric interpretation, 24-bit RGB LZW) and, through libtiff's RGBA
// path, most other layouts. Not thread-safe: one reader per thread.
#include "ocr/PageImage.h"

#include <memory>
#include <string>

namespace glyphon {

class TiffReader {
  public:
    // Opens the file; throws InputError when it is missing or not a TIFF.
    explicit TiffReader(const std::string& path);
    ~TiffReader();
    TiffReader(const TiffReader&) = delete;
    TiffReader& operator=(const TiffReader&) = delete;

    // Number of pages (image directories).
    int pageCount() const;
    // Decodes page `index` (0-based). Throws InputError with libtiff's
    // message when the page is damaged. A page without resolution tags is
    // taken to be 300 DPI.
    PageImage readPage(int index);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace glyphon
