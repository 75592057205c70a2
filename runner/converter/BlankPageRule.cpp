/*
 * Compares the rarer colour's share with the tolerance: 30 black pixels of 1000 give 0.03.
 */
#include "BlankPageRule.h"

#include <algorithm>

bool IsBlankPage(uint64_t blackPixels, uint64_t pixels, double tolerance) {
    if (pixels == 0)
        return false; // nothing measured: the page stays
    // `blackPixels` must not exceed `pixels`, or the unsigned subtraction wraps.
    const uint64_t minority = std::min(blackPixels, pixels - blackPixels);
    return tolerance >= static_cast<double>(minority) / static_cast<double>(pixels);
}
