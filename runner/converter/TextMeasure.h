#pragma once
// Whether a PDF already carries real text: the average number of text
// characters per page, counted in UTF-16 code units.
#include <cstdint>

#include <mupdf/fitz.h>

// UTF-16 code units of the text that `list` draws, up to a first NUL.
// Throws MuError.
uint64_t CountTextUnits(fz_context* ctx, fz_display_list* list, fz_cookie* cookie);

// `totalUnits` / `pages`, rounded to the nearest integer, ties to even.
// `pages` must be positive.
int64_t AverageTextPerPage(uint64_t totalUnits, int pages);

// A document counts as text when its average is strictly above 500.
inline bool IsTextDocument(int64_t averagePerPage) {
    return averagePerPage > 500;
}
