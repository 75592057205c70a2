#pragma once
// JBIG2 streams as a PDF embeds them (no file header; one page), for the
// tests and the benchmark: Debian has no JBIG2 coder. The forms scanners
// and jbig2enc write: the page as one generic region (arithmetic or MMR
// coding), and the page as a text region whose symbols lie in a dictionary
// of their own (the /JBIG2Globals stream), so that the page cannot be read
// without it.
#include <cstdint>
#include <vector>

// `black`: packed rows, 1 = black (JBIG2's own convention).
enum class Jbig2Generic {
    Arithmetic,
    ArithmeticTypical, // typical prediction: a row like the one above costs one decision
    Mmr,
};
std::vector<uint8_t> Jbig2GenericPage(const std::vector<uint8_t>& black, int width, int height,
                                      Jbig2Generic form);

struct Jbig2Symbols {
    std::vector<uint8_t> globals; // the symbol dictionary
    std::vector<uint8_t> page;    // page information and the text region
};
// The page cut into 32 x 32 cells; each distinct cell with a black pixel
// becomes a symbol.
Jbig2Symbols Jbig2SymbolPage(const std::vector<uint8_t>& black, int width, int height);
