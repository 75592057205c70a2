#include "ocr/TiffReader.h"

#include "ocr/Errors.h"
#include "ocr/OcrLog.h"
#include "platform/RegularFile.h"

#include <allheaders.h>
#include <cstdarg>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <tiffio.h>
#include <vector>

namespace glyphon {
namespace {

constexpr double kDefaultDpi = 300;

// libtiff reports through global handlers; the last error of this thread
// goes into the exception that follows the failing call.
thread_local std::string lastTiffError;

void collectError(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    lastTiffError = module ? std::string(module) + ": " + text : text;
}

void ignoreWarning(const char*, const char*, va_list) {}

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
    // Values far outside what a scanner or renderer produces are damage.
    return value >= 20 && value <= 4800 ? value : kDefaultDpi;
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
    [[noreturn]] void fail(const std::string& what) {
        throw InputError(what + " in " + path + ": " + takeError());
    }
};

TiffReader::TiffReader(const std::string& path) : impl_(std::make_unique<Impl>()) {
    TIFFSetErrorHandler(collectError);
    TIFFSetWarningHandler(ignoreWarning);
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
        throw InputError("the TIFF " + impl_->path + " is damaged after page " + std::to_string(pages) +
                         ": " + takeError());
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

    PageImage page;
    if (bits == 1 && samples == 1 &&
        (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK))
        page.pix = readBilevel(width, height, photometric == PHOTOMETRIC_MINISBLACK);
    else if (bits == 8 && planar == PLANARCONFIG_CONTIG &&
             ((samples == 3 && photometric == PHOTOMETRIC_RGB) ||
              (samples == 1 && photometric == PHOTOMETRIC_MINISBLACK)))
        page.pix = readContiguous8(width, height, samples);
    else
        page.pix = readThroughRgba(width, height);
    page.xDpi = resolution(t, TIFFTAG_XRESOLUTION);
    page.yDpi = resolution(t, TIFFTAG_YRESOLUTION);
    pixSetResolution(page.pix.get(), static_cast<l_int32>(page.xDpi + 0.5),
                     static_cast<l_int32>(page.yDpi + 0.5));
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
