/*
 * Turns arbitrary bytes into valid UTF-8 in one pass from front to back: a well-formed sequence is
 * copied or, where it needs it, escaped, and a byte that starts none is escaped alone. Both public
 * mappings run the same loop and differ only in whether control characters are escaped too. After
 * a broken sequence reading resumes at the very next byte, so a bad lead byte does not swallow the
 * text behind it.
 */
#include "shared/VisibleText.h"

#include <algorithm>
#include <cstddef>

namespace {

// Length of the well-formed UTF-8 sequence at the start of `text`
// (Unicode's table of well-formed byte sequences), 0 when there is none.
std::size_t sequenceLength(std::string_view text) {
    // Plain char may be signed; without the cast a byte such as 0xc2 would compare as negative.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf; // bounds of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // overlong otherwise
        if (lead == 0xed)
            high = 0x9f; // a surrogate otherwise
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90; // overlong otherwise
        if (lead == 0xf4)
            high = 0x8f; // above U+10FFFF otherwise
    } else {
        return 0;
    }
    // The size is tested first, so byte(1) is not read past the end of a cut-off sequence.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

const char hex[] = "0123456789abcdef";

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    out += prefix;
    // Highest digit first, with leading zeros: 0x85 in four digits shifts by 12, 8, 4 and 0 and
    // gives 0085.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xf];
}

// The text of `bytes`; `controls` also writes control characters visibly.
std::string Shown(std::string_view bytes, bool controls) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = sequenceLength(bytes);
        const auto byte = static_cast<unsigned char>(bytes[0]);
        // Must stay the first test: the 0xc2 branch below reads bytes[1], which exists only in a
        // complete sequence. The bytes E2 82 41 give \xe2\x82A.
        if (length == 0) {
            appendHex(out, "\\x", byte, 2);
        } else if (byte == '\\') {
            out += "\\\\";
        } else if (controls && byte == '\n') {
            out += "\\n";
        } else if (controls && byte == '\r') {
            out += "\\r";
        } else if (controls && byte == '\t') {
            out += "\\t";
        } else if (controls && (byte < 0x20 || byte == 0x7f)) {
            appendHex(out, "\\x", byte, 2);
        } else if (controls && byte == 0xc2 && static_cast<unsigned char>(bytes[1]) < 0xa0) {
            appendHex(out, "\\u", static_cast<unsigned char>(bytes[1]), 4); // C1: U+0080..U+009F
        } else {
            out.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(std::max<std::size_t>(length, 1));
    }
    return out;
}

} // namespace

std::string Utf8Text(std::string_view bytes) {
    return Shown(bytes, false);
}

std::string VisibleText(std::string_view bytes) {
    return Shown(bytes, true);
}
