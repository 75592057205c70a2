/*
 * Turns rows of a Leptonica image into byte samples, either plain or with PNG row prediction. Both
 * forms unpack their rows through appendRow. The predicted form tries five filters on a row, keeps
 * the one whose residuals have the smallest sum of magnitudes and puts its number before the row.
 * For this it carries the unfiltered row above from one row to the next.
 */
#include "ocr/PngPredictor.h"

#include <allheaders.h>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace glyphon {
namespace {

int bytesPerPixel(Pix& pix) {
    switch (pixGetDepth(&pix)) {
    case 8:
        return 1;
    case 32:
        return 3;
    default:
        throw std::invalid_argument("samples of an 8-bit or 32-bit image only");
    }
}

void appendRow(Pix& pix, int y, std::vector<std::uint8_t>& out) {
    const l_uint32* row = pixGetData(&pix) + static_cast<std::size_t>(y) * pixGetWpl(&pix);
    const int w = pixGetWidth(&pix);
    out.clear();
    if (pixGetDepth(&pix) == 8) {
        for (int x = 0; x < w; ++x)
            out.push_back(static_cast<std::uint8_t>(GET_DATA_BYTE(row, x)));
        return;
    }
    // A 32-bit pixel holds red in its top byte; the lowest byte is left out, hence three bytes per
    // pixel.
    for (int x = 0; x < w; ++x) {
        out.push_back(static_cast<std::uint8_t>(row[x] >> 24));
        out.push_back(static_cast<std::uint8_t>(row[x] >> 16));
        out.push_back(static_cast<std::uint8_t>(row[x] >> 8));
    }
}

// Picks the neighbour nearest to left + up - upLeft, ties going to left, then up, as a PNG decoder
// does. For 50, 80, 50 the estimate is 80, so up is chosen.
std::uint8_t paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(pb <= pc ? up : upLeft);
}

} // namespace

std::string samplesOf(Pix& pix, int top, int rows) {
    // Called only for its check of the depth.
    bytesPerPixel(pix);
    std::string out;
    std::vector<std::uint8_t> row;
    for (int y = top; y < top + rows; ++y) {
        appendRow(pix, y, row);
        out.append(row.begin(), row.end());
    }
    return out;
}

std::string pngPredictedRows(Pix& pix, int top, int rows) {
    const int bpp = bytesPerPixel(pix);
    std::vector<std::uint8_t> row, above, filtered;
    std::array<std::vector<std::uint8_t>, 5> tries;
    std::string out;
    // A band that starts inside the image is predicted from the row before it, so bands joined in
    // order decode as one image.
    if (top > 0)
        appendRow(pix, top - 1, above);
    for (int y = top; y < top + rows; ++y) {
        appendRow(pix, y, row);
        if (above.empty())
            above.assign(row.size(), 0);
        const std::size_t n = row.size();
        std::size_t best = 0;
        long bestCost = -1;
        for (std::size_t filter = 0; filter < tries.size(); ++filter) {
            std::vector<std::uint8_t>& t = tries[filter];
            t.resize(n);
            long cost = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const int left = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
                const int up = above[i];
                const int upLeft = i >= static_cast<std::size_t>(bpp) ? above[i - bpp] : 0;
                int predictor = 0;
                switch (filter) {
                case 1:
                    predictor = left;
                    break;
                case 2:
                    predictor = up;
                    break;
                case 3:
                    predictor = (left + up) / 2;
                    break;
                case 4:
                    predictor = paeth(left, up, upLeft);
                    break;
                default:
                    break;
                }
                // Wraps modulo 256: 3 - 5 is stored as 254, and adding 5 back gives 3. The cost
                // reads it as signed, so it counts 2.
                t[i] = static_cast<std::uint8_t>(row[i] - predictor);
                cost += std::abs(static_cast<std::int8_t>(t[i]));
            }
            // On a tie the lower filter number stays.
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = filter;
            }
        }
        out += static_cast<char>(best);
        out.append(tries[best].begin(), tries[best].end());
        // Prediction works on unfiltered samples, so the raw row is handed on, not the filtered
        // one.
        above.swap(row);
    }
    return out;
}

} // namespace glyphon
