#include "PageEncoder.h"

#include <algorithm>
#include <vector>

#include "FaxEncoder.h"
#include "LzwEncoder.h"
#include "Tiff.h"

namespace {

// Strips of about a megabyte: large enough that LZW codes well, small enough
// that the TIFF writer copies them with little memory.
constexpr size_t kStripBytes = size_t(1) << 20;

StoredPage Layout(PageKind kind, int width, int height, size_t rowBytes, Resolution resolution) {
    StoredPage page;
    page.kind = kind;
    page.width = static_cast<uint32_t>(width);
    page.height = static_cast<uint32_t>(height);
    page.resolution = resolution;
    page.rowsPerStrip = kind == PageKind::Bilevel
                            ? page.height
                            : static_cast<uint32_t>(std::clamp<size_t>(
                                  kStripBytes / std::max<size_t>(rowBytes, 1), 1, page.height));
    return page;
}

} // namespace

StoredPage EncodeBilevel(const BilevelImage& image, Resolution resolution, const StripSink& sink) {
    StoredPage page =
        Layout(PageKind::Bilevel, image.width(), image.height(), image.rowBytes(), resolution);
    std::vector<uint8_t> coded;
    coded.reserve(image.size() / 8);
    page.blackPixels = EncodeFax(image.data(), image.rowBytes(), image.width(), image.height(),
                                 FaxCoding{}, coded);
    page.strips.push_back(sink(coded.data(), coded.size()));
    return page;
}

StoredPage EncodeRgb(const uint8_t* rgb, int width, int height, ptrdiff_t stride,
                     Resolution resolution, const StripSink& sink) {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    StoredPage page = Layout(PageKind::Rgb, width, height, rowBytes, resolution);
    LzwEncoder lzw;
    std::vector<uint8_t> rows;
    for (uint32_t first = 0; first < page.height; first += page.rowsPerStrip) {
        const uint32_t count = std::min(page.rowsPerStrip, page.height - first);
        const uint8_t* start = rgb + stride * static_cast<ptrdiff_t>(first);
        if (stride != static_cast<ptrdiff_t>(rowBytes)) {
            rows.resize(rowBytes * count);
            for (uint32_t y = 0; y < count; ++y)
                std::copy_n(start + stride * static_cast<ptrdiff_t>(y), rowBytes,
                            rows.data() + rowBytes * y);
            start = rows.data();
        }
        const std::span<const uint8_t> coded = lzw.encode(start, rowBytes * count);
        page.strips.push_back(sink(coded.data(), coded.size()));
        // Counted strip by strip while the rows are still in the cache.
        page.blackPixels +=
            CountDarkRgb(start, width, static_cast<int>(count), static_cast<ptrdiff_t>(rowBytes));
    }
    return page;
}

std::optional<uint64_t> CheckG4(const uint8_t* data, size_t size, int width, int height) {
    if (width <= 0 || height <= 0 || size == 0)
        return std::nullopt;
    try {
        StoredPage page = Layout(PageKind::Bilevel, width, height, 0, Resolution{});
        MemoryFile file;
        {
            Tiff writer = Tiff::OpenMemory(file, "w");
            SetStripLayout(writer, page);
            if (TIFFWriteRawStrip(writer.get(), 0, const_cast<uint8_t*>(data),
                                  static_cast<tmsize_t>(size)) < 0)
                return std::nullopt;
            writer.close();
        }
        Tiff reader = Tiff::OpenMemory(file, "r");
        BilevelImage image(width, height);
        const tmsize_t got = TIFFReadEncodedStrip(reader.get(), 0, image.row(0),
                                                  static_cast<tmsize_t>(image.size()));
        if (got != static_cast<tmsize_t>(image.size()) || reader.troubled())
            return std::nullopt;
        return image.countBlack();
    } catch (const TiffError&) {
        return std::nullopt;
    }
}

StoredPage StoreG4(const uint8_t* data, size_t size, int width, int height, uint64_t blackRuns,
                   bool minIsBlack, Resolution resolution, const StripSink& sink) {
    StoredPage page = Layout(PageKind::Bilevel, width, height, 0, resolution);
    page.minIsBlack = minIsBlack;
    page.blackPixels = minIsBlack ? page.pixels() - blackRuns : blackRuns;
    page.strips.push_back(sink(data, size));
    return page;
}

StoredPage StoreJpeg(const uint8_t* data, size_t size, int width, int height,
                     const JpegLayout& layout, uint64_t blackPixels, Resolution resolution,
                     const StripSink& sink) {
    StoredPage page = Layout(PageKind::Jpeg, width, height, 0, resolution);
    page.rowsPerStrip = page.height; // the whole stream is one strip
    page.jpeg = layout;
    page.blackPixels = blackPixels;
    page.strips.push_back(sink(data, size));
    return page;
}

namespace {

// The stream in the strip carries its own tables.
void SetJpegLayout(Tiff& tiff, const StoredPage& page) {
    const JpegLayout& jpeg = page.jpeg;
    tiff.set(TIFFTAG_IMAGEWIDTH, page.width);
    tiff.set(TIFFTAG_IMAGELENGTH, page.height);
    tiff.set(TIFFTAG_BITSPERSAMPLE, 8);
    tiff.set(TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(jpeg.components));
    tiff.set(TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    // libtiff reserves room for tables in a file's first directory and fills
    // them only when it codes strips itself; a stream of no tables (SOI, EOI)
    // keeps every reader from taking that room for tables.
    static const uint8_t kNoTables[] = {0xFF, 0xD8, 0xFF, 0xD9};
    tiff.set(TIFFTAG_JPEGTABLES, static_cast<uint32_t>(sizeof kNoTables), kNoTables);
    const uint16_t photometric = jpeg.components == 1 ? PHOTOMETRIC_MINISBLACK
                                 : jpeg.ycbcr         ? PHOTOMETRIC_YCBCR
                                                      : PHOTOMETRIC_RGB;
    tiff.set(TIFFTAG_PHOTOMETRIC, photometric);
    if (photometric == PHOTOMETRIC_YCBCR)
        tiff.set(TIFFTAG_YCBCRSUBSAMPLING, static_cast<uint16_t>(jpeg.subsamplingX),
                 static_cast<uint16_t>(jpeg.subsamplingY));
    tiff.set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    tiff.set(TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
}

} // namespace

void SetStripLayout(Tiff& tiff, const StoredPage& page) {
    if (page.kind == PageKind::Jpeg)
        return SetJpegLayout(tiff, page);
    const bool bilevel = page.kind == PageKind::Bilevel;
    tiff.set(TIFFTAG_IMAGEWIDTH, page.width);
    tiff.set(TIFFTAG_IMAGELENGTH, page.height);
    tiff.set(TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    tiff.set(TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : 3);
    tiff.set(TIFFTAG_PHOTOMETRIC, !bilevel          ? PHOTOMETRIC_RGB
                                  : page.minIsBlack ? PHOTOMETRIC_MINISBLACK
                                                    : PHOTOMETRIC_MINISWHITE);
    tiff.set(TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    tiff.set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    tiff.set(TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    tiff.set(TIFFTAG_ROWSPERSTRIP, page.rowsPerStrip);
}
