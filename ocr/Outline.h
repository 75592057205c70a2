#pragma once
// The bookmarks file that the runner leaves beside the Info file when the
// original had bookmarks:
//
//   Scandor-Outline 1 CR LF
//   <level> TAB <page> TAB <title> CR LF     (one per bookmark, reading order)
//
// <level> 1 for the top level; <page> the page of the TIFF from 1, or 0 for
// none; <title> UTF-8 with \\, \t, \r, \n and \xNN for the backslash, tab,
// CR, LF and other bytes. It is a help, not part of the document: whatever
// of it cannot be read is left out, and a damaged file never fails a job.
#include <cstddef>
#include <string>
#include <vector>

namespace glyphon {

struct OutlineItem {
    int level = 1;     // 1 for the top level, at most one deeper than the item before
    std::string title; // UTF-8
    int page = 0;      // page of the document from 1; 0: leads nowhere
    bool operator==(const OutlineItem&) const = default;
};

struct Outline {
    std::vector<OutlineItem> items;
    // Lines left out or mended, the reason of the first.
    std::size_t damagedLines = 0;
    std::string firstDamage;
    bool whollyUnreadable = false; // not a bookmarks file at all: nothing taken
};

// Bookmarks beyond these are left out: a file of millions costs nothing.
inline constexpr std::size_t kMaxOutlineItems = 10000;
inline constexpr int kMaxOutlineLevel = 32;
// The most of a file that is read.
inline constexpr std::size_t kMaxOutlineFileBytes = std::size_t(16) << 20;

// Reads the file's text. A line that cannot be read is left out, and the
// lines after it are taken as they come; a level more than one deeper than
// the item before is taken as one deeper; items beyond the limits are left
// out. A text that does not begin with the header is not taken at all.
Outline parseOutline(const std::string& text);

struct OutlineFile {
    bool present = false; // false: there is none, which is no fault
    std::string problem;  // why it could not be read; empty when it could
    Outline outline;
};
// Reads the file at `path` through a descriptor that refuses a link or
// anything but a plain file, at most kMaxOutlineFileBytes of it.
OutlineFile readOutlineFile(const std::string& path);

} // namespace glyphon
