/*
 * Decodes, encodes and checks UTF-8 by hand, one character per call. The validity check simply
 * runs the decoder to the end of the string, so both accept exactly the same bytes. The encoder
 * checks nothing and relies on a code point that the decoder would accept.
 */
#include "ocr/Utf8.h"

namespace glyphon {

bool nextCodePoint(const std::string& text, std::size_t& at, char32_t& codePoint) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    // `at` must be below text.size(): at the end, the string's terminating zero would be decoded
    // as a character.
    const unsigned char lead = byte(0);
    // The range of the second byte follows from the lead byte: that is what
    // keeps out overlong forms (E0, F0), surrogates (ED) and values above
    // U+10FFFF (F4).
    std::size_t extra = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t value = 0;
    if (lead < 0x80) {
        codePoint = lead;
        ++at;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        ++at;
        return false;
    }
    // The length test stands first, so a sequence cut off by the end of the text fails before its
    // missing bytes are looked at.
    if (text.size() - at - 1 < extra || byte(1) < low || byte(1) > high) {
        ++at;
        return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            ++at;
            return false;
        }
        // Each following byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        value = (value << 6) | (byte(k) & 0x3F);
    }
    codePoint = value;
    at += extra + 1;
    return true;
}

void appendUtf8(std::string& text, char32_t c) {
    const auto put = [&](unsigned value) { text += static_cast<char>(value); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

bool isValidUtf8(const std::string& text) {
    std::size_t at = 0;
    char32_t ignored = 0;
    while (at < text.size())
        if (!nextCodePoint(text, at, ignored))
            return false;
    return true;
}

} // namespace glyphon
