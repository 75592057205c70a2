#pragma once
// Log lines are read by people and by tools that split at line ends, and
// file names come from whoever can write to a share: a name must never end a
// line early or steer the terminal.
#include <string>
#include <string_view>

// The text with every control character written visibly: newline, carriage
// return and tab as \n, \r, \t, any other C0 character and DEL as \xNN.
// Everything else, non-ASCII bytes included, is kept as it is.
std::string EscapeControlCharacters(std::string_view text);
