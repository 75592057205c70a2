// Seeds for the stream reader fuzzer: a small picture in every fax form and
// as JBIG2 generic regions, each behind the three bytes that choose the
// reader. Usage: converter_stream_seeds <corpus folder>
#include <cstdio>
#include <string>
#include <vector>

#include "Jbig2Writer.h"
#include "runner/converter/FaxEncoder.h"

namespace {

// 61 is no multiple of 8, so each row takes 8 bytes and ends in 3 padding bits. The header has
// room for widths up to 2048 and heights up to 32.
constexpr int kWidth = 61, kHeight = 24;

void Write(const std::string& path, uint8_t form, const std::vector<uint8_t>& stream) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return;
    // Mirrors how StreamReaderFuzzer.cpp unpacks its input: both sizes less one, the width in 11
    // bits, the height in the 5 above. 61 x 24 gives 60 and 23, so the bytes 0x3C and 0xB8.
    const uint8_t head[3] = {uint8_t((kWidth - 1) & 0xFF),
                             uint8_t(((kWidth - 1) >> 8) | (kHeight - 1) << 3), form};
    std::fwrite(head, 1, 3, out);
    std::fwrite(stream.data(), 1, stream.size(), out);
    std::fclose(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<uint8_t> black(size_t((kWidth + 7) / 8) * kHeight, 0);
    // Bars three pixels wide that shift every two rows; the last column is set throughout, so
    // every row ends in a run touching the right edge.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if ((x / 3 + y / 2) % 4 == 0 || x == kWidth - 1)
                black[size_t(y) * ((kWidth + 7) / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
    // `form` must decode to `coding` in the fuzzer: 0x36 gives (0x36 >> 1) % 4 - 1 = 2, with 0x10
    // and 0x20 both set.
    const struct {
        const char* name;
        FaxCoding coding;
        uint8_t form;
    } faxes[] = {{"g4", {-1, false, true}, 0x20},
                 {"g3-1d", {0, false, true}, 0x22},
                 {"g3-1d-eol", {0, true, true}, 0x32},
                 {"g3-2d", {2, true, true}, 0x36}};
    for (const auto& fax : faxes) {
        std::vector<uint8_t> coded;
        EncodeFax(black.data(), (kWidth + 7) / 8, kWidth, kHeight, fax.coding, coded);
        Write(folder + "/" + fax.name, fax.form, coded);
    }
    Write(folder + "/jbig2", 1, Jbig2GenericPage(black, kWidth, kHeight, Jbig2Generic::Arithmetic));
    Write(folder + "/jbig2-typical", 1,
          Jbig2GenericPage(black, kWidth, kHeight, Jbig2Generic::ArithmeticTypical));
    return 0;
}
