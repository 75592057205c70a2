#pragma once
// The bookmarks file that goes to the OCR program beside the Info file. One
// line a bookmark, so that a reader can take what it understands and leave
// a damaged line alone:
//
//   Scandor-Outline 1 CR LF
//   <level> TAB <page> TAB <title> CR LF     (one per bookmark, reading order)
//
// <level> is 1 for the top level, each line at most one deeper than the one
// before; <page> is the page of the TIFF it leads to, from 1, or 0 for none;
// <title> is UTF-8 in which a backslash, tab, CR, LF and every other control
// byte are written escaped (\\, \t, \r, \n, \xNN with two hex digits), so
// that a title of any characters stays on its line.
#include <string>
#include <vector>

#include "converter/PDFToTiff.h"

inline constexpr const char* kOutlineFileHeader = "Scandor-Outline 1";

// The page of the TIFF (from 1) that a bookmark to page `sourcePage` (from 0)
// of the PDF leads to, once only the pages `keptPages` (the PDF's page of
// each TIFF page, in order) are left: that page, or the next one kept after
// it, or the last one when none follows; 0 for no page, or none kept.
int KeptPageOf(int sourcePage, const std::vector<int>& keptPages);

// The file's bytes for `entries` (pages of the PDF, from 0).
std::string OutlineFileText(const std::vector<OutlineEntry>& entries,
                            const std::vector<int>& keptPages);

// Creates `path` as a new file with that text (see OutputFile.h). Throws
// ConverterError naming the file when it cannot be created or written; a
// partly written file is removed.
void WriteOutlineFile(const std::string& path, const std::vector<OutlineEntry>& entries,
                      const std::vector<int>& keptPages);
