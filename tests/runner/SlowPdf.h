#pragma once
// Small PDFs that are costly to render: what a hostile or broken scanner
// can drop into a source folder.
#include <string>

// `pages` pages that are all one page object, whose content draws a form
// `fan` times, which draws another `fan` times, `depth` levels deep: a few
// kilobytes that take seconds for each page.
std::string NestedFormPdf(int pages, int fan, int depth);
// One page `points` wide and high, filled: a large pixmap to render.
std::string LargePagePdf(int points);
