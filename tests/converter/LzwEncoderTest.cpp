// Our LZW coder must give streams that libtiff decodes to the same bytes,
// across code-width changes and full-table resets.
#include <gtest/gtest.h>

#include <random>
#include <tiffio.h>

#include "TempFolder.h"
#include "runner/converter/LzwEncoder.h"

namespace {

// Wraps the stream as the one strip of a 1-row gray TIFF and decodes it.
std::vector<uint8_t> DecodeWithLibtiff(const std::vector<uint8_t>& coded, size_t size,
                                       const std::string& path) {
    // The tags describe one row of `size` gray bytes, so a full decode gives exactly `size` bytes
    // back.
    TIFF* out = TIFFOpen(path.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(size));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
    // The raw call stores the bytes as they are, so libtiff's own LZW encoder takes no part and
    // only its decoder judges the stream.
    TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(coded.data()),
                      static_cast<tmsize_t>(coded.size()));
    // Closing writes the directory, without which the file could not be opened for reading.
    TIFFClose(out);
    TIFF* in = TIFFOpen(path.c_str(), "r");
    std::vector<uint8_t> decoded(size);
    const tmsize_t got =
        TIFFReadEncodedStrip(in, 0, decoded.data(), static_cast<tmsize_t>(decoded.size()));
    TIFFClose(in);
    // A failed read (-1) or a short one gives an empty vector, which cannot equal the tests'
    // inputs, as none of them is empty.
    if (got != static_cast<tmsize_t>(size))
        decoded.clear();
    return decoded;
}

struct LzwCase {
    const char* name;
    std::vector<uint8_t> (*make)();
};

void PrintTo(const LzwCase& c, std::ostream* os) {
    *os << c.name;
}

class LzwRoundTrip : public ::testing::TestWithParam<LzwCase> {};

TEST_P(LzwRoundTrip, LibtiffDecodesTheSameBytes) {
    TempFolder folder;
    const std::vector<uint8_t> input = GetParam().make();
    LzwEncoder encoder;
    const auto first = encoder.encode(input.data(), input.size());
    // Copied before the second encode, so that the comparison below does not depend on what that
    // call does to the first result.
    const std::vector<uint8_t> coded(first.begin(), first.end());
    EXPECT_EQ(DecodeWithLibtiff(coded, input.size(), folder.path("x.tif")), input);
    // The coder's table is reset between strips: a second strip codes alike.
    const auto again = encoder.encode(input.data(), input.size());
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), coded);
}

std::vector<uint8_t> Random(size_t size, unsigned range) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint8_t> v(size);
    for (auto& b : v)
        b = static_cast<uint8_t>(random() % range);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LzwRoundTrip,
    ::testing::Values(LzwCase{"OneByte", [] { return std::vector<uint8_t>{42}; }},
                      LzwCase{"WhitePage", [] { return std::vector<uint8_t>(3 << 20, 255); }},
                      LzwCase{"Noise", [] { return Random(1 << 20, 256); }},
                      LzwCase{"FewValues", [] { return Random(1 << 20, 3); }},
                      LzwCase{"Ramp",
                              [] {
                                  std::vector<uint8_t> v(700000);
                                  // Runs of three equal bytes whose pattern shifts every 1000
                                  // bytes: at i = 3000 the value is 1000 ^ 3 = 1003, stored as
                                  // 235.
                                  for (size_t i = 0; i < v.size(); ++i)
                                      v[i] = static_cast<uint8_t>((i / 3) ^ (i / 1000));
                                  return v;
                              }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Each length near where the table fills up ends the stream differently.
TEST(LzwEncoder, EndsCorrectlyWhereverTheTableFills) {
    TempFolder folder;
    const std::vector<uint8_t> noise = Random(9000, 256);
    LzwEncoder encoder;
    // TIFF's LZW has 12-bit codes at most and its first free code is 258, which leaves 4096 - 258
    // = 3838 entries. Noise adds nearly one entry per byte, so these lengths lie on both sides of
    // the point where the table fills.
    for (size_t size = 3800; size < 4400; ++size) {
        const auto span = encoder.encode(noise.data(), size);
        const std::vector<uint8_t> coded(span.begin(), span.end());
        const std::vector<uint8_t> input(noise.begin(), noise.begin() + static_cast<long>(size));
        // Each round overwrites the same file, and the first length that fails ends the test and
        // is printed.
        ASSERT_EQ(DecodeWithLibtiff(coded, size, folder.path("x.tif")), input) << size;
    }
}

} // namespace
