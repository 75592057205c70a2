#pragma once
// Strict UTF-8: what the PDF text strings, the XMP packet and the text layer
// take as characters. Surrogates, overlong forms and code points above
// U+10FFFF are not UTF-8, so an XML reader would refuse them.
#include <string>

namespace glyphon {

// Decodes the character at `at` and moves `at` past it. On a byte that does
// not begin a well-formed sequence it returns false and moves `at` by one,
// so that a caller can drop that byte and go on.
bool nextCodePoint(const std::string& text, std::size_t& at, char32_t& codePoint);

// Appends the UTF-8 form of a code point that nextCodePoint accepts.
void appendUtf8(std::string& text, char32_t codePoint);

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const std::string& text);

} // namespace glyphon
