/*
 * Makes JPEG test data in memory: one function computes a picture by formula, so each run gets the
 * same samples, and the other compresses such interleaved samples with libjpeg.
 */
#include "JpegSamples.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

std::string EncodeJpeg(const std::vector<uint8_t>& samples, int width, int height,
                       const JpegForm& form) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // The standard handler exits the process on a fatal error, so the calls below return no
    // failure to check.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself; pointer and size are final only after
    // jpeg_finish_compress, and freeing it falls to the caller.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = form.components;
    // Must be set before jpeg_set_defaults, which derives the stored colour space from it: RGB
    // input is stored as YCbCr.
    cinfo.in_color_space = form.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, form.quality, TRUE);
    if (form.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(form.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + rowBytes * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    jpeg_destroy_compress(&cinfo);
    return out;
}

std::vector<uint8_t> JpegPicture(int width, int height, int components) {
    std::vector<uint8_t> samples(static_cast<size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                // Blocks of 9 x 7 pixels, dark along diagonals. Dark samples are 20, 50 and 80 by
                // component, light ones run from 136 to 255: at x = 9, y = 0 the first is 255 - 27
                // = 228.
                const bool dark = (x / 9 + y / 7) % 4 == 0;
                samples[(static_cast<size_t>(y) * width + x) * components + c] =
                    static_cast<uint8_t>(dark ? 20 + 30 * c : 255 - (x * 3 + y + 40 * c) % 120);
            }
    return samples;
}
