#pragma once
// The numbered names under which an older file makes room for a newer one
// of the same name: "report.pdf" becomes "report #001.pdf", then #002...
#include <optional>
#include <string>

// folder + name without extension + " #" + number (at least three digits)
// + extension; the extension runs from the last dot of the file name. A
// name that would grow beyond 255 bytes is shortened at the end of its
// stem; the empty text when even the number and extension do not fit.
std::string RenamedAsideName(const std::string& path, unsigned number);

// Renames `path` to its first free numbered name, never replacing a file
// (a name taken meanwhile moves on to the next number). Returns the name
// the file now has; the empty text when no file `path` existed (or it went
// meanwhile), so there was nothing to move; nothing when the rename failed.
std::optional<std::string> RenameAside(const std::string& path);
