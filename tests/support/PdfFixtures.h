#pragma once
// Small real PDF files written by the tests themselves.
#include <string>

// Pages that carry `charsPerPage` characters of text each (Helvetica,
// several lines) and no image.
std::string TextPdf(int pages, int charsPerPage);
// Pages that are one 1-bit image each, as a scanner makes them, no text.
// `padding` bytes of an unused stream make the file as large as a real scan.
std::string ScanPdf(int pages, size_t padding = 0);
