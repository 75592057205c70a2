#pragma once
// Reads CCITT fax streams (ITU-T T.4 and T.6) as the colour changes of each
// row, without making pixels: with FaxRowEncoder, a Group 3 stream becomes
// a Group 4 one directly. Strict by design: it accepts only streams that
// keep every rule, and says so when one does not, so that its caller can
// leave such a stream to MuPDF, whose reading of damaged data is what the
// page shows.
// Thread-safe: no state is shared between calls.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FaxEncoder.h"

// Hands the colour changes of each of `height` rows of `width` pixels, in
// the form FaxRowEncoder::addRow takes, to `row` (whose argument it may
// take). False, at the first rule the stream breaks (an unknown code, a
// run past the row's end, too few rows), or for a form it does not read: a
// stream that aligns rows to bytes, or Group 3 two-dimensional coding
// without end-of-line codes. End-of-line codes may stand before any row of
// a Group 3 stream; with `coding.endOfLine` they must.
template <class Row>
bool DecodeFaxRows(const uint8_t* data, size_t size, int width, int height, const FaxCoding& coding,
                   Row&& row);

// The non-template part.
class FaxRowDecoder {
  public:
    FaxRowDecoder(const uint8_t* data, size_t size, int width, const FaxCoding& coding);
    // The changes of the next row into `changes`; false on a broken rule.
    bool next(std::vector<int>& changes);

  private:
    uint32_t peek(int bits) const;
    void skip(int bits) { position_ += static_cast<size_t>(bits); }
    bool exhausted() const { return position_ > size_ * 8; }
    int readRun(bool black);
    bool readEndOfLine();
    bool oneDimensional(std::vector<int>& changes);
    bool twoDimensional(std::vector<int>& changes);

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0; // in bits
    int width_;
    FaxCoding coding_;
    std::vector<int> reference_; // the row above, with end markers
};

template <class Row>
bool DecodeFaxRows(const uint8_t* data, size_t size, int width, int height, const FaxCoding& coding,
                   Row&& row) {
    if (width <= 0 || height <= 0 || (coding.k > 0 && !coding.endOfLine))
        return false;
    FaxRowDecoder decoder(data, size, width, coding);
    std::vector<int> changes;
    for (int y = 0; y < height; ++y) {
        if (!decoder.next(changes))
            return false;
        row(changes);
    }
    return true;
}
