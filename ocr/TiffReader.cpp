#include "ocr/TiffReader.h"

#include "ocr/Errors.h"
#include "ocr/OcrLog.h"
#include "platform/RegularFile.h"
#include "shared/PageOrigin.h"

#include <allheaders.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <tiffio.h>
#include <vector>

namespace glyphon {
namespace {

constexpr double kDefaultDpi = 300;

// libtiff reports through global handlers; the last error of this thread
// goes into the exception that follows the failing call.
thread_local std::string lastTiffError;
thread_local bool tiffWarned = false;

void collectError(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    lastTiffError = module ? std::string(module) + ": " + text : text;
}

void noteWarning(const char*, const char*, va_list) {
    tiffWarned = true;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

std::string takeError() {
    std::string text = lastTiffError.empty() ? "unknown TIFF error" : lastTiffError;
    lastTiffError.clear();
    return text;
}

double resolution(TIFF* tiff, ttag_t tag) {
    float value = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tiff, tag, &value) || !(value > 0))
        return kDefaultDpi;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_CENTIMETER)
        value *= 2.54f;
    else if (unit != RESUNIT_INCH)
        return kDefaultDpi; // a bare aspect ratio says nothing about size
    return value >= kLowestDpi && value <= kHighestDpi ? value : kDefaultDpi;
}

} // namespace

struct TiffReader::Impl {
    std::string path; // as messages show it
    std::unique_ptr<TIFF, TiffCloser> tiff;
    int pages = 0;

    PageImage decode();
    PixPtr readBilevel(uint32_t width, uint32_t height, bool minIsBlack);
    PixPtr readContiguous8(uint32_t width, uint32_t height, uint16_t samples);
    PixPtr readThroughRgba(uint32_t width, uint32_t height);
    std::optional<std::string> rawSingleStrip(uint32_t height);
    std::optional<PageImage> readJpegStrip(uint32_t width, uint32_t height, uint16_t samples);
    [[noreturn]] void fail(const std::string& what) {
        throw InputError(what + " in " + path + ": " + takeError());
    }
};

TiffReader::TiffReader(const std::string& path) : impl_(std::make_unique<Impl>()) {
    TIFFSetErrorHandler(collectError);
    TIFFSetWarningHandler(noteWarning);
    impl_->path = shownName(path);
    lastTiffError.clear();
    // Opened here rather than by libtiff, so that a link planted under the
    // name is refused instead of followed.
    platform::FileDescriptor fd = platform::openPrivateFile(path, platform::OpenMode::Read);
    if (!fd)
        throw InputError("cannot open the TIFF " + impl_->path + ": " +
                         (errno == ELOOP    ? std::string("it is a symbolic link")
                          : errno == EINVAL ? std::string("it is not a plain file")
                                            : std::string(std::strerror(errno))));
    // libtiff owns the descriptor from here on; it closes it as well when
    // the file is no TIFF. Read, not mapped ("m"): a mapped file stays
    // resident once its pages are read, so the program would grow by every
    // page it reads (a gray page is tens of MB).
    impl_->tiff.reset(TIFFFdOpen(fd.release(), impl_->path.c_str(), "rm"));
    if (!impl_->tiff)
        throw InputError("cannot open the TIFF " + impl_->path + ": " + takeError());
    // Walk the whole chain of pages now: a chain that breaks off (a cut
    // file) must not pass for a shorter document.
    int pages = 0;
    do
        ++pages;
    while (TIFFReadDirectory(impl_->tiff.get()));
    if (!lastTiffError.empty())
        throw InputError("the TIFF " + impl_->path + " is damaged after page " +
                         std::to_string(pages) + ": " + takeError());
    impl_->pages = pages;
    if (impl_->pages <= 0)
        throw InputError("the TIFF " + impl_->path + " holds no page");
}

TiffReader::~TiffReader() = default;

int TiffReader::pageCount() const {
    return impl_->pages;
}

PageImage TiffReader::readPage(int index) {
    if (index < 0 || index >= impl_->pages)
        throw std::out_of_range("page index beyond the TIFF");
    if (!TIFFSetDirectory(impl_->tiff.get(), static_cast<tdir_t>(index)))
        impl_->fail("page " + std::to_string(index + 1) + " cannot be found");
    try {
        return impl_->decode();
    } catch (const InputError& e) {
        throw InputError("page " + std::to_string(index + 1) + ": " + e.what());
    }
}

PageImage TiffReader::Impl::decode() {
    TIFF* t = tiff.get();
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE,
             planar = PLANARCONFIG_CONTIG;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
        fail("no image size");
    // A page larger than 200 x 200 inches at 600 DPI is damage, not paper.
    if (width > 120000 || height > 120000)
        fail("implausible image size");
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = PHOTOMETRIC_MINISWHITE;

    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);

    PageImage page;
    std::optional<PageImage> jpeg;
    if (compression == COMPRESSION_JPEG && bits == 8 && (samples == 1 || samples == 3))
        jpeg = readJpegStrip(width, height, samples);
    if (jpeg) {
        page = std::move(*jpeg);
    } else if (bits == 1 && samples == 1 &&
               (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK)) {
        tiffWarned = false;
        page.pix = readBilevel(width, height, photometric == PHOTOMETRIC_MINISBLACK);
        uint16_t fillOrder = FILLORDER_MSB2LSB;
        TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillOrder);
        // Decoded without a complaint: the stream shows what the page shows.
        if (compression == COMPRESSION_CCITTFAX4 && fillOrder == FILLORDER_MSB2LSB && !tiffWarned)
            if (std::optional<std::string> coded = rawSingleStrip(height)) {
                EncodedImage g4;
                g4.filter = EncodedImage::Filter::CcittG4;
                g4.width = static_cast<int>(width);
                g4.height = static_cast<int>(height);
                g4.components = 1;
                g4.bitsPerComponent = 1;
                // The coded black runs show white under "min is black".
                g4.blackIs1 = photometric == PHOTOMETRIC_MINISBLACK;
                g4.data = std::move(*coded);
                page.original = std::move(g4);
            }
    } else if (bits == 8 && planar == PLANARCONFIG_CONTIG &&
               ((samples == 3 && photometric == PHOTOMETRIC_RGB) ||
                (samples == 1 && photometric == PHOTOMETRIC_MINISBLACK)))
        page.pix = readContiguous8(width, height, samples);
    else
        page.pix = readThroughRgba(width, height);
    page.xDpi = resolution(t, TIFFTAG_XRESOLUTION);
    page.yDpi = resolution(t, TIFFTAG_YRESOLUTION);
    const char* description = nullptr;
    page.origin = PageOriginOf(TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &description) ? description
                                                                                       : nullptr);
    pixSetResolution(page.pix.get(), static_cast<l_int32>(page.xDpi + 0.5),
                     static_cast<l_int32>(page.yDpi + 0.5));
    return page;
}

std::optional<std::string> TiffReader::Impl::rawSingleStrip(uint32_t height) {
    TIFF* t = tiff.get();
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (TIFFIsTiled(t) || TIFFNumberOfStrips(t) != 1 || rowsPerStrip < height)
        return std::nullopt;
    const tmsize_t size = TIFFRawStripSize(t, 0);
    // More than any page's coded data: the tag is damaged.
    if (size <= 0 || size > (tmsize_t(1) << 30))
        return std::nullopt;
    std::string data(static_cast<size_t>(size), '\0');
    if (TIFFReadRawStrip(t, 0, data.data(), size) != size)
        return std::nullopt;
    return data;
}

// A page that is one complete JPEG stream in one strip (what the runner's
// converter writes for a JPEG page it keeps): decoded from the stream, which
// also goes on to the PDF as it is. Nothing for any other JPEG layout,
// which libtiff then reads.
std::optional<PageImage> TiffReader::Impl::readJpegStrip(uint32_t width, uint32_t height,
                                                         uint16_t samples) {
    std::optional<std::string> coded = rawSingleStrip(height);
    if (!coded || coded->size() < 4 || static_cast<unsigned char>((*coded)[0]) != 0xFF ||
        static_cast<unsigned char>((*coded)[1]) != 0xD8)
        return std::nullopt;
    Pix* decoded = pixReadMemJpeg(reinterpret_cast<const l_uint8*>(coded->data()), coded->size(), 0,
                                  1, nullptr, 0);
    if (!decoded)
        fail("damaged JPEG data");
    PageImage page;
    page.pix.reset(decoded);
    const int depth = pixGetDepth(decoded);
    if (pixGetWidth(decoded) != static_cast<l_int32>(width) ||
        pixGetHeight(decoded) != static_cast<l_int32>(height) || depth != (samples == 1 ? 8 : 32))
        return std::nullopt;
    EncodedImage jpeg;
    jpeg.filter = EncodedImage::Filter::Dct;
    jpeg.width = static_cast<int>(width);
    jpeg.height = static_cast<int>(height);
    jpeg.components = depth == 8 ? 1 : 3;
    jpeg.bitsPerComponent = 8;
    jpeg.data = std::move(*coded);
    page.original = std::move(jpeg);
    return page;
}

PixPtr TiffReader::Impl::readBilevel(uint32_t width, uint32_t height, bool minIsBlack) {
    PixPtr pix = makePix(static_cast<int>(width), static_cast<int>(height), 1);
    const tmsize_t lineBytes = TIFFScanlineSize(tiff.get());
    if (lineBytes < static_cast<tmsize_t>((width + 7) / 8))
        fail("bad line size");
    std::vector<unsigned char> line(static_cast<size_t>(lineBytes));
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    const size_t copyBytes = (width + 7) / 8;
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff.get(), line.data(), y, 0) < 0)
            fail("damaged image data at line " + std::to_string(y + 1));
        auto* row = reinterpret_cast<unsigned char*>(data + static_cast<size_t>(y) * wpl);
        std::memcpy(row, line.data(), copyBytes);
        if (minIsBlack) // Leptonica's 1-bit images have 1 for black
            for (size_t i = 0; i < copyBytes; ++i)
                row[i] = static_cast<unsigned char>(~row[i]);
    }
    // The bytes went in in file order; Leptonica keeps 32-bit words.
    pixEndianByteSwap(pix.get());
    pixSetPadBits(pix.get(), 0); // inverted padding would be black beyond the edge
    return pix;
}

PixPtr TiffReader::Impl::readContiguous8(uint32_t width, uint32_t height, uint16_t samples) {
    PixPtr pix = makePix(static_cast<int>(width), static_cast<int>(height), samples == 3 ? 32 : 8);
    std::vector<unsigned char> line(static_cast<size_t>(TIFFScanlineSize(tiff.get())));
    if (line.size() < static_cast<size_t>(width) * samples)
        fail("bad line size");
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff.get(), line.data(), y, 0) < 0)
            fail("damaged image data at line " + std::to_string(y + 1));
        l_uint32* row = data + static_cast<size_t>(y) * wpl;
        const unsigned char* in = line.data();
        if (samples == 3) {
            for (uint32_t x = 0; x < width; ++x, in += 3)
                composeRGBPixel(in[0], in[1], in[2], row + x);
        } else {
            for (uint32_t x = 0; x < width; ++x)
                SET_DATA_BYTE(row, x, in[x]);
        }
    }
    return pix;
}

PixPtr TiffReader::Impl::readThroughRgba(uint32_t width, uint32_t height) {
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT,
                                   0))
        fail("unsupported or damaged image");
    PixPtr pix = makePix(static_cast<int>(width), static_cast<int>(height), 32);
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* in = raster.data() + static_cast<size_t>(y) * width;
        l_uint32* row = data + static_cast<size_t>(y) * wpl;
        for (uint32_t x = 0; x < width; ++x)
            composeRGBPixel(static_cast<int>(TIFFGetR(in[x])), static_cast<int>(TIFFGetG(in[x])),
                            static_cast<int>(TIFFGetB(in[x])), row + x);
    }
    return pix;
}

} // namespace glyphon
