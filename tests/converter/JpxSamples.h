#pragma once
// JPEG 2000 streams made with OpenJPEG for the tests: coded losslessly (the
// reversible 5/3 wavelet, one quality layer), so that the pixels a reader
// decodes are exactly the samples given.
#include <cstdint>
#include <string>
#include <vector>

struct JpxForm {
    // A JP2 file, which names its own colour space (greyscale or sRGB); else
    // a bare codestream, whose colour space the PDF must name.
    bool jp2File = false;
    // The last component is opacity (a JP2 file's channel definition).
    bool alpha = false;
    // Tiles of this many pixels square; 0: the image is one tile.
    int tileSize = 0;
};

// `samples`: `components` bytes a pixel (gray or RGB, each perhaps followed
// by alpha), rows one after the other. Throws std::runtime_error.
std::string EncodeJpx(const std::vector<uint8_t>& samples, int width, int height, int components,
                      const JpxForm& form);
