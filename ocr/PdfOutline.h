#pragma once
// The bookmarks of the PDF: an /Outlines dictionary and one outline item a
// bookmark, linked with /Parent, /First, /Last, /Prev and /Next, each item
// leading to its page with a /Fit destination. Every item starts closed, so
// a reader shows the top level and opens the rest on demand. Titles are PDF
// text strings (PDF/A-1 takes outlines as they are).
#include "ocr/Outline.h"

#include <string>
#include <vector>

namespace glyphon {

// The objects' bodies: the /Outlines dictionary, to be object
// `firstObject`, then item i of `items`, to be object firstObject + 1 + i.
// `pageObjects` holds the object of each page (page n at n - 1); an item
// whose page is not among them leads nowhere. An item hangs from the
// nearest item before it of a lower level, or from the top.
std::vector<std::string> outlineObjects(const std::vector<OutlineItem>& items, int firstObject,
                                        const std::vector<int>& pageObjects);

} // namespace glyphon
