#include "ocr/PageStraightener.h"

#include "ocr/OrientationDetector.h"

#include <allheaders.h>
#include <cmath>
#include <new>
#include <utility>

namespace glyphon {
namespace {

PixPtr owned(Pix* pix) {
    if (!pix)
        throw std::bad_alloc();
    return PixPtr(pix);
}

// The page as 1-bit at about 150 DPI: enough for both the letter shapes of
// the orientation detection and the line profiles of the skew search, at a
// quarter of the pixels of a 300 DPI scan.
PixPtr analysisImage(Pix& page, double dpi, int& reduction) {
    PixPtr bw = pixGetDepth(&page) == 1 ? owned(pixClone(&page)) : owned(pixConvertTo1(&page, 128));
    reduction = 1;
    if (dpi < 250)
        return bw;
    reduction = 2;
    // Rank 1 keeps a pixel black when any of its four was: thin strokes
    // survive.
    return owned(pixReduceRankBinary2(bw.get(), 1, nullptr));
}

// The skew of the text lines in degrees, or 0 when the lines do not tell.
double findSkew(Pix& bw) {
    l_float32 angle = 0, confidence = 0;
    if (pixFindSkewSweepAndSearch(&bw, &angle, &confidence, 2, 1,
                                  static_cast<l_float32>(kMaxSkewDegrees), 1.0f, 0.01f) != 0)
        return 0;
    // Leptonica's own lower limit for a skew worth correcting.
    if (confidence < 3.0f)
        return 0;
    return angle;
}

} // namespace

StraightenedPage straightenPage(Pix& page, double xDpi, double yDpi, OrientationDetector* detector,
                                const StraightenOptions& options) {
    StraightenedPage result;
    result.pix = owned(pixClone(&page));
    result.xDpi = xDpi;
    result.yDpi = yDpi;
    if (!(options.orientation && detector) && !options.deskew)
        return result;

    int reduction = 1;
    PixPtr analysis = analysisImage(page, yDpi, reduction);
    if (options.orientation && detector) {
        auto found = detector->detect(*analysis, static_cast<int>(std::lround(yDpi / reduction)));
        if (found && found->quarterTurns != 0 &&
            found->confidence >= options.minOrientationConfidence) {
            result.done.quarterTurns = found->quarterTurns;
            result.pix = owned(pixRotateOrth(result.pix.get(), found->quarterTurns));
            analysis = owned(pixRotateOrth(analysis.get(), found->quarterTurns));
            if (found->quarterTurns % 2 != 0)
                std::swap(result.xDpi, result.yDpi);
        }
    }
    if (options.deskew) {
        const double skew = findSkew(*analysis);
        if (std::abs(skew) > kMinSkewDegrees) {
            // Shears move whole words of 1-bit pixels; gray and colour are
            // interpolated so that edges stay smooth.
            const l_int32 type =
                pixGetDepth(result.pix.get()) == 1 ? L_ROTATE_SHEAR : L_ROTATE_AREA_MAP;
            result.pix =
                owned(pixRotate(result.pix.get(), static_cast<l_float32>(skew * M_PI / 180.0), type,
                                L_BRING_IN_WHITE, 0, 0));
            result.done.skewDegrees = skew;
        }
    }
    return result;
}

} // namespace glyphon
