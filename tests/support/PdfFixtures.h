#pragma once
// Small real PDF files written by the tests themselves.
#include <string>

// Pages that carry `charsPerPage` characters of text each (Helvetica,
// several lines) and no image.
std::string TextPdf(int pages, int charsPerPage);
// Pages that are one 1-bit image each, as a scanner makes them, no text.
// `padding` bytes of an unused stream make the file as large as a real scan.
std::string ScanPdf(int pages, size_t padding = 0);
// Four pages of 72 x 72 points, each a black bar but the third, which is
// white, with bookmarks (titles and pages from 1):
//   "Kapitel 1"            1
//     "Übersicht – 1.1"    2   (a UTF-16BE title)
//     "Leerseite"          3   (the white page)
//   "Anhang"               4
std::string BookmarkedPdf();
// An XFA form of one page, which draws a black bar when `pageContent` and
// nothing otherwise; `needsRendering` marks it as a form that only an XFA
// processor can lay out (/NeedsRendering true).
std::string XfaFormPdf(bool needsRendering, bool pageContent);
