#pragma once
// File names and paths are bytes (a Latin-1 name from an old file server, a
// stray 0xFF), while JSON and the Prometheus text format must be valid
// UTF-8. Both formats pass every name through this one mapping, so a name
// reads the same in each.
#include <string>
#include <string_view>

// The bytes as valid UTF-8: every well-formed UTF-8 sequence (no overlong
// forms, no surrogates, nothing above U+10FFFF) is kept as it is, and every
// other byte becomes the four characters \xNN (lower-case hex), the
// spelling the log uses for control characters. A name that is valid UTF-8
// comes out unchanged. A backslash is kept as it is, so a name that really
// holds "\xff" reads like the byte 0xFF; such names do not occur on shares
// that Windows clients write to, and the text is for finding the file, not
// for naming it in a program.
std::string Utf8Text(std::string_view bytes);
