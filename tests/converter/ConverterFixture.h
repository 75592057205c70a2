#pragma once
// Helpers shared by the converter's tests: a temporary folder that also
// serves as the cache folder, and one call from PDF bytes to TIFF pages.
#include <string>
#include <vector>

#include "PdfBuilder.h"
#include "TempFolder.h"
#include "TiffPages.h"
#include "converter/PDFToTiff.h"

struct Converted {
    bool hasText = false;
    std::vector<TiffPage> pages; // empty when SaveTiff wrote no file
};

class ConverterFixture {
  public:
    ConverterOptions options(unsigned threads = 2) const;
    // The same with each page that is one image kept as it is.
    ConverterOptions native() const;
    // Writes `pdf` to a file and returns its path.
    std::string writePdf(const std::string& pdf, const std::string& name = "in.pdf") const;
    // Renders, optionally removes blank pages, saves and reads the TIFF back.
    Converted convert(const std::string& pdf, unsigned threads = 2) const;
    Converted convert(const std::string& pdf, const ConverterOptions& options,
                      double tolerance = 0) const;

    TempFolder folder;
};

// Text drawing `count` characters "A" on one page in lines of 50, in the
// standard font /F1 (see kFontResources).
std::string TextContent(int count);
inline const char* const kFontResources =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
