#pragma once
// An independent reading (qpdf and Qt's XML reader, none of the program's
// own code) of what PDF/A-1b asks of a file beyond its structure:
//
// - the implementation limits, in every object and every content stream:
//   integers within [-2^31, 2^31 - 1], reals within +-32767 with at most
//   five decimals, arrays of at most 8191 entries, dictionaries of at most
//   4095, strings of at most 65535 bytes, names of at most 127;
// - the XMP packet well-formed XML in well-formed UTF-8;
// - the Info dictionary and the XMP agreeing: each entry in both or in
//   neither, the same text in both, the same moment in both date forms,
//   each in its canonical notation.
#include <string>
#include <vector>

namespace ocrtest {

struct PdfAReport {
    std::vector<std::string> problems; // empty: every point holds
    double largestContentNumber = 0;   // magnitude, over all content streams
    // The problems, one a line (the first few when there are many).
    std::string summary() const;
};

// Throws when the file cannot be read as a PDF at all.
PdfAReport checkPdfA(const std::string& pdfPath);

} // namespace ocrtest
