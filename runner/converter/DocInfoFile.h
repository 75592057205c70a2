#pragma once
// The document-information file: one line per entry, each ended by CR LF
// (the last one too), UTF-8 without a byte-order mark. Values are written as
// they are: one holding a line break continues on the next line.
#include <string>
#include <vector>

// Creates or overwrites `path`. Throws std::system_error naming the file
// when it cannot be created or written.
void WriteDocInfoFile(const std::string& path, const std::vector<std::string>& lines);
