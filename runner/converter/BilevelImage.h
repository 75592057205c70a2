#pragma once
// A 1-bit page: rows of packed bits, most significant bit first, 1 = black
// (what a TIFF with "min is white" photometry stores), each row padded to a
// whole byte with zero bits.
#include <cstddef>
#include <cstdint>
#include <vector>

class BilevelImage {
  public:
    BilevelImage(int width, int height);

    // Gray samples (0 black .. 255 white, `stride` bytes a row) thresholded at
    // middle gray: a sample below 128 becomes black.
    static BilevelImage FromGray(const uint8_t* gray, int width, int height, ptrdiff_t stride);

    int width() const { return width_; }
    int height() const { return height_; }
    size_t rowBytes() const { return rowBytes_; }
    uint8_t* row(int y) { return bits_.data() + rowBytes_ * static_cast<size_t>(y); }
    uint8_t* data() { return bits_.data(); }
    const uint8_t* data() const { return bits_.data(); }
    size_t size() const { return bits_.size(); }

    uint64_t countBlack() const;
    // Turns black to white and white to black (padding bits included).
    void invert();

  private:
    int width_;
    int height_;
    size_t rowBytes_;
    std::vector<uint8_t> bits_;
};

// Black pixels of `stride`-spaced rows of `width` packed pixels (1 = black),
// ignoring the padding bits of each row.
uint64_t CountBlackBits(const uint8_t* bits, int width, int height, size_t stride);

// Pixels of an RGB image (3 bytes a pixel) whose luminance lies below middle
// gray, i.e. those that a threshold to black and white makes black.
uint64_t CountDarkRgb(const uint8_t* rgb, int width, int height, ptrdiff_t stride);
