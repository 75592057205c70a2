#pragma once
// Reads a multi-page TIFF back with libtiff, as the OCR program will.
#include <cstdint>
#include <string>
#include <vector>

struct TiffPage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t compression = 0;
    uint16_t photometric = 0;
    float xResolution = 0;
    // Decoded pixels: 1-bit pages 1 = black as shown (a "min is black" page
    // turned around); RGB pages 3 bytes each.
    std::vector<uint8_t> pixels;
    uint64_t blackPixels = 0; // below middle gray
};

// Throws std::runtime_error when the file cannot be read completely.
std::vector<TiffPage> ReadTiffPages(const std::string& path);
