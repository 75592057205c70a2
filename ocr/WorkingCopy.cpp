/*
 * Brings a page image near the working resolution for recognition and carries the resulting text
 * coordinates back. workingCopy derives one factor per axis, limits both, then clones or resamples
 * the page and records the resolution reached. scaleText later applies the caller's factors to the
 * text in place.
 */
#include "ocr/WorkingCopy.h"

#include <algorithm>
#include <allheaders.h>
#include <cmath>
#include <new>

namespace glyphon {
namespace {

constexpr double kLargestEnlargement = 4;
constexpr double kMostPixels = 60e6;
// Closer to the working resolution than this, the page is read as it is.
constexpr double kNearEnough = 0.1;

PixPtr owned(Pix* pix) {
    if (!pix)
        throw std::bad_alloc();
    return PixPtr(pix);
}

int scaled(int pixels, double factor) {
    return static_cast<int>(std::lround(pixels * factor));
}

} // namespace

WorkingCopy workingCopy(Pix& page, double xDpi, double yDpi) {
    WorkingCopy copy;
    double xFactor = std::min(kWorkingDpi / xDpi, kLargestEnlargement);
    double yFactor = std::min(kWorkingDpi / yDpi, kLargestEnlargement);
    const double w = pixGetWidth(&page), h = pixGetHeight(&page);
    if (w * xFactor * h * yFactor > kMostPixels) {
        // The square root splits the cut over both axes, keeping their ratio: 120 million pixels
        // give 0.707 for each factor.
        const double shrink = std::sqrt(kMostPixels / (w * xFactor * h * yFactor));
        xFactor *= shrink;
        yFactor *= shrink;
    }
    // Tested after the pixel cap, so an oversized 300 DPI page is still reduced. 330 DPI (0.91)
    // passes; 270 DPI (1.11) does not.
    if (std::abs(xFactor - 1) <= kNearEnough && std::abs(yFactor - 1) <= kNearEnough) {
        copy.pix = owned(pixClone(&page));
        copy.xDpi = xDpi;
        copy.yDpi = yDpi;
        return copy;
    }
    // A copy at least one pixel each way.
    xFactor = std::max(xFactor, 1.0 / w);
    yFactor = std::max(yFactor, 1.0 / h);
    const bool reduce = xFactor < 1 && yFactor < 1;
    // pixScaleToGray takes a single factor below 1, so axes differing by 1% or more go through
    // 8-bit gray instead.
    if (pixGetDepth(&page) == 1 && reduce && std::abs(xFactor - yFactor) < 0.01 * xFactor) {
        copy.pix = owned(pixScaleToGray(&page, static_cast<l_float32>(xFactor)));
    } else {
        PixPtr source = pixGetDepth(&page) == 1 ? owned(pixConvert1To8(nullptr, &page, 255, 0))
                                                : owned(pixClone(&page));
        copy.pix = owned(pixScale(source.get(), static_cast<l_float32>(xFactor),
                                  static_cast<l_float32>(yFactor)));
    }
    // Taken from the real pixel size, since whole-pixel rounding shifts the factor slightly.
    copy.xDpi = xDpi * pixGetWidth(copy.pix.get()) / w;
    copy.yDpi = yDpi * pixGetHeight(copy.pix.get()) / h;
    copy.scaled = true;
    return copy;
}

void scaleText(PageText& text, double xFactor, double yFactor) {
    auto x = [xFactor](int& value) { value = scaled(value, xFactor); };
    auto y = [yFactor](int& value) { value = scaled(value, yFactor); };
    // Edges are rounded separately, so boxes sharing an edge still share it afterwards.
    auto box = [&](TextBox& b) {
        x(b.left);
        x(b.right);
        y(b.top);
        y(b.bottom);
    };
    for (RecognizedLine& line : text.lines) {
        box(line.box);
        x(line.baseX1);
        x(line.baseX2);
        y(line.baseY1);
        y(line.baseY2);
        for (RecognizedWord& word : line.words)
            box(word.box);
    }
}

} // namespace glyphon
