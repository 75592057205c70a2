#pragma once
// The frame of a JPEG stream, read from its markers without decoding: what
// decides whether the stream can go into the TIFF, and on into the PDF, as
// it is. Strict: anything but a sequential 8-bit frame of one or three
// components is refused.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "StoredPage.h"

struct JpegFrame {
    int width = 0;
    int height = 0;
    JpegLayout layout;
};

// Nothing for a stream that is not a baseline or extended sequential JPEG
// of 8-bit samples with one (gray) or three (YCbCr or, by its Adobe
// marker, RGB) components whose chroma sampling a TIFF can state.
std::optional<JpegFrame> ReadJpegFrame(const uint8_t* data, size_t size);
