#pragma once
// Brings a scanned page upright and straight before it is recognised:
// quarter turns from the letters above and below the line where they leave
// no doubt, otherwise from the text engine's orientation detection; then
// the skew that Leptonica finds in the text lines. The result is the image
// that is both recognised and stored, so the text layer lies on the words
// as the PDF page shows them. A page with too little text to tell is left
// as it is. Thread-safe for different pages and detectors.
#include "ocr/Leptonica.h"

namespace glyphon {

class OrientationDetector;

struct StraightenOptions {
    bool orientation = true;
    // Below this confidence of the engine's detection a page keeps its turn.
    float minOrientationConfidence = 5;
    // The quick test of letters above and below the line is asked first;
    // only for languages it fits (see ascenderTestFits).
    bool ascenderTest = true;
    bool deskew = true;
};

struct Straightening {
    int quarterTurns = 0;   // clockwise turns of 90 degrees made
    double skewDegrees = 0; // the turn made to straighten it, clockwise; 0: none
};

struct StraightenedPage {
    PixPtr pix; // the page itself (a clone) when nothing was done
    double xDpi = 300;
    double yDpi = 300;
    Straightening done;
};

// Skews up to this many degrees either way are found.
constexpr double kMaxSkewDegrees = 10;
// Smaller skews are left: turning a page costs sharpness, and the text
// engine reads a page skewed this little as well.
constexpr double kMinSkewDegrees = 0.5;

// `page` is 1-bit (1 = black), 8-bit gray or 32-bit colour. Without a
// detector (the engine's orientation data) the page keeps its orientation.
// Throws std::bad_alloc when Leptonica cannot make an image.
StraightenedPage straightenPage(Pix& page, double xDpi, double yDpi, OrientationDetector* detector,
                                const StraightenOptions& options);

// Turns and straightens `page` as `done` says (what straightenPage did to
// a copy of it at another resolution). Throws std::bad_alloc.
PixPtr applyStraightening(Pix& page, const Straightening& done);

} // namespace glyphon
