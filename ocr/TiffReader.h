#pragma once
// The pages of a multi-page TIFF, read one after the other through libtiff.
// Handles what the runner's converter writes (1-bit CCITT G4 with either
// photometric interpretation, 24-bit RGB LZW, a baseline JPEG stream in one
// strip) and, through libtiff's RGBA path, most other layouts. A G4 or JPEG
// page in one strip also comes with its coded data, for the PDF to take as
// it is. Not thread-safe: one reader per thread.
#include "ocr/PageImage.h"

#include <memory>
#include <string>

namespace glyphon {

// Resolutions outside these are damage: even a page of the largest size a
// PDF can state (/UserUnit 75000) has more than the lowest.
constexpr double kLowestDpi = 0.001;
constexpr double kHighestDpi = 100000;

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
    // message when the page is damaged. A page without resolution tags, or
    // with one no page can have (see kLowestDpi), is taken to be 300 DPI.
    PageImage readPage(int index);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace glyphon
