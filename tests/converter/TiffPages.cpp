#include "TiffPages.h"

#include <bit>
#include <memory>
#include <stdexcept>

#include <tiffio.h>

std::vector<TiffPage> ReadTiffPages(const std::string& path) {
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tiff)
        throw std::runtime_error("cannot open " + path);
    std::vector<TiffPage> pages;
    do {
        TiffPage page;
        TIFF* t = tiff.get();
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &page.height);
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &page.bitsPerSample);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &page.samplesPerPixel);
        TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &page.compression);
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &page.photometric);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &page.xResolution);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &page.yResolution);
        if (const char* description = nullptr;
            TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &description) && description)
            page.description = description;
        page.rawStrip.resize(static_cast<size_t>(TIFFRawStripSize(t, 0)));
        if (TIFFReadRawStrip(t, 0, page.rawStrip.data(),
                             static_cast<tmsize_t>(page.rawStrip.size())) < 0)
            throw std::runtime_error("cannot read a strip of " + path);
        if (page.compression == COMPRESSION_JPEG && page.photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        const tmsize_t stripSize = TIFFStripSize(t);
        const uint32_t strips = TIFFNumberOfStrips(t);
        page.pixels.resize(static_cast<size_t>(stripSize) * strips);
        tmsize_t total = 0;
        for (uint32_t s = 0; s < strips; ++s) {
            const tmsize_t got = TIFFReadEncodedStrip(t, s, page.pixels.data() + total, stripSize);
            if (got < 0)
                throw std::runtime_error("cannot decode a strip of " + path);
            total += got;
        }
        page.pixels.resize(static_cast<size_t>(total));
        if (page.bitsPerSample == 1) {
            // What a reader shows: a "min is black" page turned around.
            const size_t rowBytes = (page.width + 7) / 8;
            for (uint32_t y = 0; y < page.height; ++y)
                for (uint32_t x = 0; x < page.width; ++x) {
                    uint8_t& byte = page.pixels[rowBytes * y + x / 8];
                    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
                    if (page.photometric == PHOTOMETRIC_MINISBLACK)
                        byte ^= bit;
                    page.blackPixels += (byte & bit) ? 1 : 0;
                }
            // Padding bits are nobody's pixels.
            if (page.width % 8)
                for (uint32_t y = 0; y < page.height; ++y)
                    page.pixels[rowBytes * y + rowBytes - 1] &=
                        static_cast<uint8_t>(0xFF << (8 - page.width % 8));
        } else if (page.samplesPerPixel == 1) {
            for (uint8_t gray : page.pixels)
                page.blackPixels += gray < 128 ? 1 : 0;
        } else {
            for (size_t i = 0; i + 2 < page.pixels.size(); i += 3) {
                const unsigned luma =
                    (77u * page.pixels[i] + 150u * page.pixels[i + 1] + 29u * page.pixels[i + 2]) >>
                    8;
                page.blackPixels += luma < 128 ? 1 : 0;
            }
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff.get()));
    return pages;
}
