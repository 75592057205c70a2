#pragma once
// zlib's deflate for the streams of the PDF. Throws OutputError when zlib
// cannot (it runs out of memory).
#include <string>
#include <string_view>

namespace glyphon {

// `level` as zlib's: 1 fastest ... 9 smallest, -1 zlib's default (6).
std::string deflate(std::string_view data, int level = -1);

} // namespace glyphon
