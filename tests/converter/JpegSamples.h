#pragma once
// JPEG streams as scanners write them, made with libjpeg for the tests and
// the benchmark documents.
#include <cstdint>
#include <string>
#include <vector>

struct JpegForm {
    int components = 3;       // 1 gray, 3 colour (YCbCr)
    bool progressive = false; // else baseline
    int quality = 75;
};

// `samples`: `components` bytes a pixel, rows one after the other.
std::string EncodeJpeg(const std::vector<uint8_t>& samples, int width, int height,
                       const JpegForm& form);
// A picture with edges and smooth areas, `components` bytes a pixel.
std::vector<uint8_t> JpegPicture(int width, int height, int components);
