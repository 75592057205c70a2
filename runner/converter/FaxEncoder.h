#pragma once
// CCITT fax coding (ITU-T T.4 and T.6) of packed 1-bit rows, written for
// speed: each row becomes the list of its colour changes, found a 64-bit
// word at a time, and the codes are taken from those lists; libtiff's coder
// walks the rows pixel run by pixel run and was the cost of a 1-bit page.
// The converter writes Group 4 only; the other forms serve to make test and
// benchmark documents of the kinds that scanners write.
// Thread-safe: no state is shared between calls.
#include <cstddef>
#include <cstdint>
#include <vector>

struct FaxCoding {
    // As a PDF's CCITTFaxDecode K: < 0 Group 4 (T.6, every row coded against
    // the one above); 0 Group 3 one-dimensional; > 0 Group 3 with one
    // one-dimensional row followed by up to K - 1 two-dimensional rows.
    int k = -1;
    // Group 3: an end-of-line code before every row (then each row of a
    // two-dimensional stream says in one bit how it is coded).
    bool endOfLine = false;
    // The end-of-block (Group 4) or return-to-control (Group 3) codes after
    // the last row.
    bool endOfBlock = true;
};

// Codes rows one at a time, each given as its colour changes, appending to
// `out` (which must outlive the coder).
class FaxRowEncoder {
  public:
    FaxRowEncoder(int width, const FaxCoding& coding, std::vector<uint8_t>& out);
    // `changes`: the positions (ascending, each below the width) where the
    // row's colour flips, the row starting white. Its content is taken.
    void addRow(std::vector<int>& changes);
    // Writes the end codes and the last bits; the black pixels of all rows.
    uint64_t finish();

  private:
    std::vector<uint8_t>& out_;
    uint64_t pending_ = 0; // bits not yet a whole byte, low `pendingBits_`
    int pendingBits_ = 0;
    int width_;
    FaxCoding coding_;
    int row_ = 0;
    uint64_t black_ = 0;
    std::vector<int> reference_; // the changes of the row above
};

// Appends the coded rows to `out` and returns their black pixels (counted
// from the colour changes, at no cost). `rows`: `height` rows of `width`
// pixels, `stride` bytes apart, most significant bit first, 1 = black; the
// bits after the last pixel of a row are ignored.
uint64_t EncodeFax(const uint8_t* rows, size_t stride, int width, int height,
                   const FaxCoding& coding, std::vector<uint8_t>& out);
