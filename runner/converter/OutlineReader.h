#pragma once
// The bookmarks of a PDF (its /Outlines tree), flat in reading order, each
// with its depth, its title and the page it leads to. A hostile tree can be
// deep, huge or lead back into itself: the walk is iterative, visits every
// object once and stops at fixed limits, keeping what it read up to there.
#include <cstddef>
#include <vector>

#include <mupdf/pdf.h>

#include "converter/PDFToTiff.h"

// Deeper bookmarks are left out (their parents stay).
inline constexpr int kMaxOutlineDepth = 32;
// Bookmarks beyond this many, in reading order, are left out: far more than
// any reader could use, few enough to cost nothing.
inline constexpr std::size_t kMaxOutlineEntries = 10000;
// A longer title is cut, at a character.
inline constexpr std::size_t kMaxOutlineTitleBytes = 1000;

// Reads the bookmarks of `pdf`, whose pages are `pageCount`. What cannot be
// read is left out: an entry that cannot be read ends its chain, a target
// that names no page of the document gives page -1. Throws nothing for the
// tree's own faults; the caller checks the reads of the file.
std::vector<OutlineEntry> ReadOutlineTree(fz_context* ctx, pdf_document* pdf, int pageCount);
