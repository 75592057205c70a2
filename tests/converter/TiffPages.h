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
    float yResolution = 0;
    std::string description; // ImageDescription; empty without
    // The first strip as it lies in the file.
    std::vector<uint8_t> rawStrip;
    // Decoded pixels: 1-bit pages 1 = black as shown (a "min is black" page
    // turned around); RGB and JPEG colour pages 3 bytes each (as RGB), gray
    // JPEG pages one.
    std::vector<uint8_t> pixels;
    uint64_t blackPixels = 0; // below middle gray
};

// Throws std::runtime_error when the file cannot be read completely.
std::vector<TiffPage> ReadTiffPages(const std::string& path);
