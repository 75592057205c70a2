#include "ocr/PageStraightener.h"

#include "ocr/AscenderOrientation.h"
#include "ocr/OrientationDetector.h"

#include <algorithm>
#include <allheaders.h>
#include <cmath>
#include <new>
#include <optional>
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

// The cell of a grid over the page with the most connected components: the
// detection classifies every letter it is given, up to 250, four times
// over, whether or not it is sure after 50 already. A twenty-fifth of a page
// of text holds about a hundred, enough to be sure at 40 % of the cost of
// the whole page.
constexpr int kGrid = 5;

PixPtr busiestCell(Pix& bw) {
    const int w = pixGetWidth(&bw), h = pixGetHeight(&bw);
    const int cellW = std::max(1, w / kGrid), cellH = std::max(1, h / kGrid);
    PixPtr best;
    l_int32 bestCount = -1;
    for (int row = 0; row < kGrid; ++row)
        for (int column = 0; column < kGrid; ++column) {
            Box* box = boxCreate(column * cellW, row * cellH, cellW, cellH);
            Pix* cell = pixClipRectangle(&bw, box, nullptr);
            boxDestroy(&box);
            if (!cell)
                continue; // a page narrower than the grid
            PixPtr owner(cell);
            l_int32 count = 0;
            if (pixCountConnComp(cell, 8, &count) == 0 && count > bestCount) {
                bestCount = count;
                best = std::move(owner);
            }
        }
    return best;
}

// Quarter turns that bring the page upright, 0 when nothing tells. The
// letters above and below the line decide most pages of text in
// milliseconds; the engine is asked only about the rest, about the busiest
// cell first and only when that does not tell about the whole page: a page
// of text is then decided at a fraction of the cost, a sparse one still
// gets its answer.
int uprightTurns(OrientationDetector& detector, Pix& bw, int dpi,
                 const StraightenOptions& options) {
    // The counts are made for letters of 150 to 300 DPI.
    if (options.ascenderTest && dpi >= 140 && dpi <= 320)
        if (std::optional<int> turns = ascenderOrientation(bw))
            return *turns;
    std::optional<DetectedOrientation> found;
    if (PixPtr cell = busiestCell(bw))
        found = detector.detect(*cell, dpi);
    if (!found || found->confidence < options.minOrientationConfidence)
        found = detector.detect(bw, dpi);
    if (!found || found->confidence < options.minOrientationConfidence)
        return 0;
    return found->quarterTurns;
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

// Shears move whole words of 1-bit pixels; gray and colour are
// interpolated so that edges stay smooth.
PixPtr rotated(Pix& page, double degrees) {
    const l_int32 type = pixGetDepth(&page) == 1 ? L_ROTATE_SHEAR : L_ROTATE_AREA_MAP;
    return owned(pixRotate(&page, static_cast<l_float32>(degrees * M_PI / 180.0), type,
                           L_BRING_IN_WHITE, 0, 0));
}

} // namespace

PixPtr applyStraightening(Pix& page, const Straightening& done) {
    PixPtr result = owned(pixClone(&page));
    if (done.quarterTurns != 0)
        result = owned(pixRotateOrth(result.get(), done.quarterTurns));
    if (done.skewDegrees != 0)
        result = rotated(*result, done.skewDegrees);
    return result;
}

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
        const int turns = uprightTurns(*detector, *analysis,
                                       static_cast<int>(std::lround(yDpi / reduction)), options);
        if (turns != 0) {
            result.done.quarterTurns = turns;
            result.pix = owned(pixRotateOrth(result.pix.get(), turns));
            analysis = owned(pixRotateOrth(analysis.get(), turns));
            if (turns % 2 != 0)
                std::swap(result.xDpi, result.yDpi);
        }
    }
    if (options.deskew) {
        const double skew = findSkew(*analysis);
        if (std::abs(skew) > kMinSkewDegrees) {
            result.pix = rotated(*result.pix, skew);
            result.done.skewDegrees = skew;
        }
    }
    return result;
}

} // namespace glyphon
