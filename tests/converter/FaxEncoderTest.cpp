// Our fax coder must give streams that decode to the same pixels (and count
// the black ones right, which the blank-page rule relies on), and our fax
// reader must take every form back as the same rows, or refuse: Group 4
// through libtiff (the TIFF's readers) and every form through MuPDF (the
// reader of the test and benchmark documents made with it), over pictures
// that reach every coding mode: long runs with make-up codes, runs past
// 2560 pixels, rows that start black, changes in the last pixel, rows of
// single pixels, widths that are not whole bytes.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <tiffio.h>

#include <mupdf/fitz.h>

#include "TempFolder.h"
#include "runner/converter/FaxDecoder.h"
#include "runner/converter/FaxEncoder.h"

namespace {

struct Picture {
    int width;
    int height;
    std::vector<uint8_t> bits; // 1 = black, rows padded to whole bytes
    size_t rowBytes() const { return (static_cast<size_t>(width) + 7) / 8; }
    bool black(int x, int y) const {
        return bits[rowBytes() * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] &
               (0x80 >> (x % 8));
    }
};

Picture MakePicture(int width, int height, unsigned seed) {
    Picture p{width, height, std::vector<uint8_t>(((width + 7) / 8) * size_t(height), 0)};
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        const int kind = static_cast<int>(random() % 6);
        for (int x = 0; x < width; ++x) {
            bool black = false;
            switch (kind) {
            case 0:
                black = false;
                break; // white row
            case 1:
                black = true;
                break; // black row
            case 2:
                black = (x + y) % 2 == 0;
                break; // single pixels
            case 3:
                black = random() % 23 == 0;
                break; // specks
            case 4:
                black = (x / (1 + y % 97)) % 2 == 1;
                break; // runs of every length
            default:
                black = x < (y * 37) % (width + 1);
                break; // one long run
            }
            if (black)
                p.bits[p.rowBytes() * size_t(y) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
        // Garbage in the padding bits must not matter.
        if (width % 8)
            p.bits[p.rowBytes() * size_t(y) + p.rowBytes() - 1] |= uint8_t(0xFF >> (width % 8));
    }
    return p;
}

// Pixels as 1 = black, padding bits cleared, for comparison.
std::vector<uint8_t> Clean(const Picture& p) {
    std::vector<uint8_t> out(p.bits.size(), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.black(x, y))
                out[p.rowBytes() * size_t(y) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    return out;
}

std::vector<uint8_t> DecodeWithLibtiff(const std::vector<uint8_t>& coded, const Picture& p,
                                       const std::string& path) {
    TIFF* out = TIFFOpen(path.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(p.height));
    TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(coded.data()),
                      static_cast<tmsize_t>(coded.size()));
    TIFFClose(out);
    TIFF* in = TIFFOpen(path.c_str(), "r");
    std::vector<uint8_t> pixels(p.bits.size());
    const tmsize_t got =
        TIFFReadEncodedStrip(in, 0, pixels.data(), static_cast<tmsize_t>(pixels.size()));
    TIFFClose(in);
    if (got != static_cast<tmsize_t>(pixels.size()))
        pixels.clear();
    for (int y = 0; y < p.height && !pixels.empty(); ++y)
        if (p.width % 8)
            pixels[p.rowBytes() * size_t(y) + p.rowBytes() - 1] &=
                uint8_t(0xFF << (8 - p.width % 8));
    return pixels;
}

std::vector<uint8_t> DecodeWithMuPdf(const std::vector<uint8_t>& coded, const Picture& p,
                                     const FaxCoding& coding) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    std::vector<uint8_t> pixels(p.bits.size());
    size_t got = 0;
    fz_buffer* buffer = nullptr;
    fz_stream* source = nullptr;
    fz_stream* fax = nullptr;
    fz_var(buffer);
    fz_var(source);
    fz_var(fax);
    fz_try(ctx) {
        buffer = fz_new_buffer_from_shared_data(ctx, coded.data(), coded.size());
        source = fz_open_buffer(ctx, buffer);
        fax = fz_open_faxd(ctx, source, coding.k, coding.endOfLine, 0, p.width, p.height,
                           coding.endOfBlock, 1);
        got = fz_read(ctx, fax, pixels.data(), pixels.size());
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, fax);
        fz_drop_stream(ctx, source);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) {
        got = 0;
    }
    fz_drop_context(ctx);
    if (got != pixels.size())
        return {};
    for (int y = 0; y < p.height; ++y)
        if (p.width % 8)
            pixels[p.rowBytes() * size_t(y) + p.rowBytes() - 1] &=
                uint8_t(0xFF << (8 - p.width % 8));
    return pixels;
}

struct Form {
    const char* name;
    FaxCoding coding;
};

void PrintTo(const Form& f, std::ostream* os) {
    *os << f.name;
}

class FaxEncoderTest : public ::testing::TestWithParam<Form> {};

TEST_P(FaxEncoderTest, DecodesToTheSamePixels) {
    const FaxCoding coding = GetParam().coding;
    TempFolder folder;
    for (int width : {1, 7, 8, 63, 64, 65, 301, 2480, 6000}) {
        const Picture picture = MakePicture(width, 97, static_cast<unsigned>(width));
        std::vector<uint8_t> coded;
        const uint64_t black = EncodeFax(picture.bits.data(), picture.rowBytes(), picture.width,
                                         picture.height, coding, coded);
        const std::vector<uint8_t> expected = Clean(picture);
        uint64_t expectedBlack = 0;
        for (uint8_t byte : expected)
            expectedBlack += static_cast<uint64_t>(std::popcount(static_cast<unsigned>(byte)));
        EXPECT_EQ(black, expectedBlack) << "width " << width;
        EXPECT_EQ(DecodeWithMuPdf(coded, picture, coding), expected) << "width " << width;
        if (coding.k < 0) {
            EXPECT_EQ(DecodeWithLibtiff(coded, picture, folder.path("g4.tif")), expected)
                << "width " << width;
        }
    }
}

// Read back row by row with our reader and coded again as Group 4, as a
// Group 3 page is: the same pixels for libtiff.
TEST_P(FaxEncoderTest, OurReaderGivesBackTheSameRows) {
    const FaxCoding coding = GetParam().coding;
    TempFolder folder;
    for (int width : {1, 7, 65, 2480, 6000}) {
        const Picture picture = MakePicture(width, 97, static_cast<unsigned>(width) + 1);
        std::vector<uint8_t> coded;
        const uint64_t black = EncodeFax(picture.bits.data(), picture.rowBytes(), picture.width,
                                         picture.height, coding, coded);
        std::vector<uint8_t> recoded;
        FaxRowEncoder encoder(width, FaxCoding{}, recoded);
        ASSERT_TRUE(DecodeFaxRows(coded.data(), coded.size(), width, picture.height, coding,
                                  [&](std::vector<int>& changes) { encoder.addRow(changes); }))
            << "width " << width;
        EXPECT_EQ(encoder.finish(), black) << "width " << width;
        EXPECT_EQ(DecodeWithLibtiff(recoded, picture, folder.path("g4.tif")), Clean(picture))
            << "width " << width;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FaxEncoderTest,
    ::testing::Values(Form{"GroupFour", FaxCoding{-1, false, true}},
                      Form{"GroupFourWithoutEndOfBlock", FaxCoding{-1, false, false}},
                      Form{"GroupThreeOneDimensional", FaxCoding{0, false, true}},
                      Form{"GroupThreeOneDimensionalWithEndOfLine", FaxCoding{0, true, true}},
                      Form{"GroupThreeTwoDimensional", FaxCoding{4, true, true}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What our reader refuses goes to MuPDF, whose reading of broken data is
// what the page shows; it must never take such data as a page of its own.
struct Broken {
    const char* name;
    FaxCoding written;
    FaxCoding read;
    size_t cut; // bytes taken off the end
};

void PrintTo(const Broken& b, std::ostream* os) {
    *os << b.name;
}

class FaxDecoderRefuses : public ::testing::TestWithParam<Broken> {};

TEST_P(FaxDecoderRefuses, BrokenOrUnreadableStreams) {
    const Broken& b = GetParam();
    const Picture picture = MakePicture(301, 40, 7);
    std::vector<uint8_t> coded;
    EncodeFax(picture.bits.data(), picture.rowBytes(), picture.width, picture.height, b.written,
              coded);
    coded.resize(coded.size() - std::min(b.cut, coded.size()));
    int rows = 0;
    EXPECT_FALSE(DecodeFaxRows(coded.data(), coded.size(), picture.width, picture.height, b.read,
                               [&](std::vector<int>&) { ++rows; }));
    EXPECT_LT(rows, picture.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaxDecoderRefuses,
    ::testing::Values(
        Broken{"GroupFourCutShort", FaxCoding{-1, false, false}, FaxCoding{-1, false, false}, 60},
        Broken{"OneDimensionalCutShort", FaxCoding{0, false, false}, FaxCoding{0, false, false},
               30},
        Broken{"TwoDimensionalCutShort", FaxCoding{4, true, false}, FaxCoding{4, true, false}, 30},
        Broken{"EndOfLineMissing", FaxCoding{0, false, true}, FaxCoding{0, true, true}, 0},
        Broken{"TwoDimensionalWithoutEndOfLine", FaxCoding{4, true, true},
               FaxCoding{4, false, true}, 0},
        Broken{"OneDimensionalReadAsTwo", FaxCoding{0, true, true}, FaxCoding{-1, false, true}, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
