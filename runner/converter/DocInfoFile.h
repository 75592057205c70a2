#pragma once
// The document-information file: one line per entry, each ended by CR LF
// (the last one too), UTF-8 without a byte-order mark. Values are written as
// they are: one holding a line break continues on the next line.
#include <string>
#include <vector>

// Creates `path` as a new file (see OutputFile.h: an existing file or link
// there is an error and stays as it is). Throws ConverterError naming the
// file when it cannot be created or written; a partly written file is
// removed.
void WriteDocInfoFile(const std::string& path, const std::vector<std::string>& lines);
