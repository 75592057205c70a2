/*
 * Checks the UTF-8 validator at the edges of the allowed ranges and the decoder's recovery after
 * broken bytes.
 */
#include "ocr/Utf8.h"

#include <gtest/gtest.h>

using glyphon::isValidUtf8;

TEST(Utf8Test, OnlyWellFormedSequencesAreUtf8) {
    for (const char* text :
         {"", "plain", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xED\x9F\xBF" /* U+D7FF */,
          "\xEE\x80\x80" /* U+E000 */, "\xF4\x8F\xBF\xBF" /* U+10FFFF */})
        EXPECT_TRUE(isValidUtf8(text)) << text;
    const std::pair<const char*, const char*> broken[] = {
        {"\xED\xA0\x80", "surrogate U+D800"},           {"\xED\xBF\xBF", "surrogate U+DFFF"},
        {"\xC0\xAF", "overlong in two bytes"},          {"\xE0\x80\xAF", "overlong in three bytes"},
        {"\xF0\x80\x80\xAF", "overlong in four bytes"}, {"\xF4\x90\x80\x80", "above U+10FFFF"},
        {"\xF5\x80\x80\x80", "lead byte past F4"},      {"\xE2\x82", "cut at the end"},
        {"\xE2(\xAC", "cut by another character"},      {"\x80", "stray continuation byte"},
    };
    for (auto [text, what] : broken)
        EXPECT_FALSE(isValidUtf8(text)) << what;
}

TEST(Utf8Test, ABrokenSequenceCostsOnlyItsOwnBytes) {
    // The literal is split because b and c are hex digits and would otherwise be taken into the
    // escape before them.
    const std::string text = "a\xED\xA0\x80"
                             "b\xE0\x80\xAF"
                             "c\xC3\xA4";
    std::u32string decoded;
    std::size_t at = 0;
    // The loop ends only if nextCodePoint moves the position forward on failure too. The three
    // surrogate bytes and the three overlong bytes yield nothing, while b and c after them
    // survive.
    while (at < text.size()) {
        char32_t c = 0;
        if (glyphon::nextCodePoint(text, at, c))
            decoded += c;
    }
    EXPECT_EQ(decoded, U"abc\u00E4");
}
