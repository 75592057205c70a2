#include "ocr/ImageEncoder.h"

#include "ocr/Deflate.h"
#include "ocr/InkBits.h"
#include "ocr/PaletteReduction.h"
#include "ocr/PngPredictor.h"

#include <algorithm>
#include <allheaders.h>
#include <cstdlib>
#include <stdexcept>

namespace glyphon {
namespace {

// Colour renderers and scanners leave a little noise in gray areas. A colour
// folded into a palette moves no further than that noise.
constexpr int kGrayTolerance = 6;
// The palette's indices are coded once per page; the smallest form is worth
// the slower level.
constexpr int kIndexedDeflateLevel = 8;

struct CompressedDeleter {
    void operator()(L_COMP_DATA* cid) const { l_CIDataDestroy(&cid); }
};
using CompressedPtr = std::unique_ptr<L_COMP_DATA, CompressedDeleter>;

CompressedPtr compress(Pix& pix, l_int32 type, int quality) {
    L_COMP_DATA* cid = nullptr;
    if (pixGenerateCIData(&pix, type, quality, 0, &cid) != 0 || !cid)
        throw std::runtime_error("the page image cannot be compressed");
    return CompressedPtr(cid);
}

EncodedImage fromCompressed(const L_COMP_DATA& cid, EncodedImage::Filter filter) {
    EncodedImage image;
    image.filter = filter;
    image.width = cid.w;
    image.height = cid.h;
    image.components = cid.spp;
    image.bitsPerComponent = cid.bps;
    // Copied, since the caller's CompressedPtr frees Leptonica's buffer.
    image.data.assign(reinterpret_cast<const char*>(cid.datacomp), cid.nbytescomp);
    return image;
}

// Compressing a whole noisy page losslessly takes longer than its JPEG and
// only to lose: a band of its rows from the middle of the page, deflated,
// tells beforehand whether the whole can come near the JPEG.
bool indexedMayWin(const IndexedImage& indexed, size_t jpegBytes) {
    const size_t h = static_cast<size_t>(indexed.height);
    const size_t rowBytes = indexed.rows.size() / h;
    const size_t bandHeight = std::max<size_t>(1, h / 8);
    const std::string band =
        deflate(std::string_view(indexed.rows)
                    .substr((h - bandHeight) / 2 * rowBytes, bandHeight * rowBytes),
                kIndexedDeflateLevel);
    return band.size() * h / bandHeight < jpegBytes * 2;
}

EncodedImage fromIndexed(IndexedImage indexed, std::string packed) {
    EncodedImage image;
    image.width = indexed.width;
    image.height = indexed.height;
    image.bitsPerComponent = indexed.bitsPerIndex;
    image.paletteComponents = indexed.paletteComponents;
    image.palette = std::move(indexed.palette);
    image.data = std::move(packed);
    return image;
}

// An 8-bit gray or 32-bit colour page as Flate: its samples as they are,
// or each row by the PNG predictor that suits it best. Photographs and scans
// shrink by a third or more predicted; drawn pages of flat colour shrink
// less.
struct FlateEstimate {
    bool predicted = false; // the smaller form
    size_t bytes = 0;       // about how large the whole page comes out
};

// From a band in the middle of the page, which tells both the better form
// and, beside a JPEG, whether the whole is worth compressing.
FlateEstimate estimateFlate(Pix& pix) {
    const int h = pixGetHeight(&pix);
    const int bandHeight = std::max(1, h / 8);
    const int bandTop = (h - bandHeight) / 2;
    const size_t predicted = deflate(pngPredictedRows(pix, bandTop, bandHeight)).size();
    const size_t plain = deflate(samplesOf(pix, bandTop, bandHeight)).size();
    return {predicted < plain,
            std::min(predicted, plain) * static_cast<size_t>(h) / static_cast<size_t>(bandHeight)};
}

EncodedImage losslessFlate(Pix& pix, bool predicted) {
    const int h = pixGetHeight(&pix);
    EncodedImage image;
    image.filter = EncodedImage::Filter::Flate;
    image.width = pixGetWidth(&pix);
    image.height = h;
    image.components = pixGetDepth(&pix) == 32 ? 3 : 1;
    image.bitsPerComponent = 8;
    image.pngPredictor = predicted ? 15 : 0;
    image.data = deflate(predicted ? pngPredictedRows(pix, 0, h) : samplesOf(pix, 0, h));
    return image;
}

} // namespace

bool isGrayContent(const Pix& constPix, int tolerance) {
    Pix& pix = const_cast<Pix&>(constPix); // Leptonica's getters are not const
    if (pixGetDepth(&pix) != 32)
        return false;
    const int w = pixGetWidth(&pix), h = pixGetHeight(&pix), wpl = pixGetWpl(&pix);
    const l_uint32* data = pixGetData(&pix);
    for (int y = 0; y < h; ++y) {
        // wpl counts 32-bit words, here one per pixel; the cast keeps the offset from overflowing
        // int.
        const l_uint32* row = data + static_cast<size_t>(y) * wpl;
        for (int x = 0; x < w; ++x) {
            l_int32 r, g, b;
            extractRGBValues(row[x], &r, &g, &b);
            if (std::abs(r - g) > tolerance || std::abs(g - b) > tolerance)
                return false;
        }
    }
    return true;
}

PixPtr prepareForStorage(Pix& pix, Storage storage) {
    const int tolerance = storage == Storage::Lossless ? 0 : kGrayTolerance;
    if (pixGetDepth(&pix) == 32 && isGrayContent(pix, tolerance)) {
        Pix* gray = pixConvertRGBToLuminance(&pix);
        if (!gray)
            throw std::runtime_error("the page image cannot be converted to gray");
        pixCopyResolution(gray, &pix);
        return PixPtr(gray);
    }
    if (pixGetDepth(&pix) != 1 && pixGetDepth(&pix) != 8 && pixGetDepth(&pix) != 32)
        throw std::runtime_error("unsupported page depth");
    return PixPtr(pixClone(&pix));
}

EncodedImage encodeImage(Pix& pix, int jpegQuality, Storage storage) {
    if (pixGetDepth(&pix) == 1) {
        CompressedPtr g4 = compress(pix, L_G4_ENCODE, 0);
        EncodedImage image = fromCompressed(*g4, EncodedImage::Filter::CcittG4);
        image.components = 1;
        image.bitsPerComponent = 1;
        image.blackIs1 = g4->minisblack != 0;
        return image;
    }
    const bool drawn = storage == Storage::Drawn;
    std::optional<IndexedImage> indexed = reduceToPalette(pix, drawn ? kGrayTolerance : 0);
    if (drawn && indexed && indexed->inkOnPaper && pixGetDepth(&pix) == 8 &&
        onlyEdgesOfInk(pix, kGrayTolerance)) {
        PixPtr bits = inkBits(pix);
        return encodeImage(*bits, jpegQuality);
    }
    // A gray page gains from an index only where it folds shades or takes
    // fewer bits.
    if (indexed && indexed->paletteComponents == 1 && !drawn && indexed->bitsPerIndex == 8)
        indexed.reset();
    if (storage == Storage::Lossless) {
        if (!indexed)
            return losslessFlate(pix, estimateFlate(pix).predicted);
        std::string packed = deflate(indexed->rows, kIndexedDeflateLevel);
        return fromIndexed(std::move(*indexed), std::move(packed));
    }

    CompressedPtr jpeg = compress(pix, L_JPEG_ENCODE, jpegQuality);
    if (indexed && indexedMayWin(*indexed, jpeg->nbytescomp)) {
        std::string packed = deflate(indexed->rows, kIndexedDeflateLevel);
        if (packed.size() <= jpeg->nbytescomp)
            return fromIndexed(std::move(*indexed), std::move(packed));
    }
    const FlateEstimate estimate = estimateFlate(pix);
    if (estimate.bytes >= jpeg->nbytescomp * 2)
        return fromCompressed(*jpeg, EncodedImage::Filter::Dct);
    EncodedImage flate = losslessFlate(pix, estimate.predicted);
    if (flate.data.size() <= jpeg->nbytescomp)
        return flate;
    return fromCompressed(*jpeg, EncodedImage::Filter::Dct);
}

} // namespace glyphon
