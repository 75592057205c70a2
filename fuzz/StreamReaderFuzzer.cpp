// Arbitrary bytes through the converter's own readers of coded 1-bit
// images (the fax reader and the JBIG2 generic-region reader), which take
// what a hostile PDF holds. The first three bytes choose the width, the
// height and the form; the rows the fax reader gives must be canonical
// (ascending changes inside the row), since the Group 4 coder relies on it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runner/converter/FaxDecoder.h"
#include "runner/converter/FaxEncoder.h"
#include "runner/converter/Jbig2GenericDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const int width = 1 + (data[0] | (data[1] & 0x07) << 8);
    const int height = 1 + (data[1] >> 3);
    const uint8_t form = data[2];
    data += 3;
    size -= 3;
    if (form & 1) {
        DecodeJbig2Generic(data, size, width, height);
        return 0;
    }
    const FaxCoding coding{(form >> 1) % 4 - 1, (form & 0x10) != 0, (form & 0x20) != 0};
    std::vector<uint8_t> coded;
    FaxRowEncoder encoder(width, FaxCoding{}, coded);
    DecodeFaxRows(data, size, width, height, coding, [&](std::vector<int>& changes) {
        for (size_t i = 0; i < changes.size(); ++i)
            if (changes[i] < 0 || changes[i] >= width || (i > 0 && changes[i] <= changes[i - 1]))
                __builtin_trap();
        encoder.addRow(changes);
    });
    encoder.finish();
    return 0;
}
