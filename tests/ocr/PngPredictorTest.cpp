// The PNG predictors of a Flate page image: undone as a reader undoes them,
// every row gives back its samples, whichever filter it took.
#include "ocr/PngPredictor.h"
#include "ocr/Leptonica.h"

#include <allheaders.h>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

using namespace glyphon;

namespace {

// What a PDF reader does with /Predictor 15 rows.
std::string undone(const std::string& predicted, int rowBytes, int bpp) {
    std::string out;
    // The row above the first counts as all zeros, so up and upLeft are 0 throughout row 0.
    std::string above(static_cast<size_t>(rowBytes), '\0');
    // Each record is one filter byte followed by rowBytes of data: with 37 gray bytes, records
    // start at 0, 38, 76.
    for (size_t at = 0; at < predicted.size(); at += rowBytes + 1) {
        const int filter = static_cast<unsigned char>(predicted[at]);
        std::string row = predicted.substr(at + 1, rowBytes);
        for (int i = 0; i < rowBytes; ++i) {
            // The row is undone in place, so row[i - bpp] is already restored; this needs the loop
            // to run left to right. The first bpp bytes have no left neighbour and use 0.
            const int left = i >= bpp ? static_cast<unsigned char>(row[i - bpp]) : 0;
            const int up = static_cast<unsigned char>(above[i]);
            const int upLeft = i >= bpp ? static_cast<unsigned char>(above[i - bpp]) : 0;
            int predictor = 0;
            if (filter == 1)
                predictor = left;
            else if (filter == 2)
                predictor = up;
            else if (filter == 3)
                predictor = (left + up) / 2;
            else if (filter == 4) {
                // The Paeth choice: left 10, up 20 and upLeft 12 give p = 18 with distances 8, 2
                // and 6, so up wins. Ties prefer left, then up, and the encoder must break them
                // the same way.
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            // The sum wraps modulo 256: a stored 200 with predictor 100 gives 44.
            row[i] = static_cast<char>(static_cast<unsigned char>(row[i]) + predictor);
        }
        out += row;
        above = row;
    }
    return out;
}

TEST(PngPredictor, EveryRowComesBackAsItWasWhateverFilterItTook) {
    struct Case {
        const char* name;
        int depth;
    } cases[] = {{"gray", 8}, {"colour", 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows that suit different filters: flat, a ramp across, a ramp
        // down, noise.
        const int w = 37, h = 40;
        PixPtr pix(pixCreate(w, h, c.depth));
        std::srand(5);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Ten rows to a band; the ramps peak at 36 * 6 = 216 and 29 * 5 = 145, so no
                // sample overflows its byte.
                const int band = y / 10;
                const int v = band == 0   ? 200
                              : band == 1 ? x * 6
                              : band == 2 ? y * 5
                                          : std::rand() & 0xFF;
                pixSetPixel(pix.get(), x, y,
                            c.depth == 8 ? static_cast<l_uint32>(v)
                                         : static_cast<l_uint32>(v) << 24 |
                                               static_cast<l_uint32>(255 - v) << 16 |
                                               static_cast<l_uint32>(v / 2) << 8);
            }
        const int bpp = c.depth == 8 ? 1 : 3;
        const std::string predicted = pngPredictedRows(*pix, 0, h);
        // 40 * 38 = 1520 bytes for gray, 40 * 112 = 4480 for colour. The size must hold before the
        // filter bytes are picked out by index below.
        ASSERT_EQ(predicted.size(), static_cast<size_t>(h) * (w * bpp + 1));
        std::set<int> filters;
        for (int y = 0; y < h; ++y)
            filters.insert(
                static_cast<unsigned char>(predicted[static_cast<size_t>(y) * (w * bpp + 1)]));
        EXPECT_GE(filters.size(), 3u) << "the rows should want different filters";
        EXPECT_TRUE(undone(predicted, w * bpp, bpp) == samplesOf(*pix, 0, h));
    }
}

} // namespace
