#pragma once
// File names and paths are bytes (a Latin-1 name from an old file server, a
// stray 0xFF, an escape sequence), while JSON and the Prometheus text format
// must be valid UTF-8 and a terminal must not be steered by them. The status
// formats and the messages of the shell pass every name through these
// mappings, so a name reads the same everywhere.
#include <string>
#include <string_view>

// The bytes as valid UTF-8: every well-formed UTF-8 sequence (no overlong
// forms, no surrogates, nothing above U+10FFFF) is kept as it is, every
// other byte becomes the four characters \xNN (lower-case hex), the
// spelling the log uses for control characters, and a backslash becomes
// two, so that a name that really holds the four characters "\xff" never
// reads like the byte 0xFF. Two different names never give the same text.
std::string Utf8Text(std::string_view bytes);

// Utf8Text with every control character written visibly as well, for a
// line that people or line-based tools read (the text status, Prometheus
// labels, a refused value on the terminal): \n, \r and \t, any other C0 character and DEL as \xNN,
// a C1 character (U+0080 to U+009F, which some terminals obey) as \uNNNN.
std::string VisibleText(std::string_view bytes);
