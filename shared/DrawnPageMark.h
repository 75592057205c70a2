#pragma once
// How the converter tells Glyphon64 which TIFF pages it drew from the PDF's
// content (text, paths, several images) rather than took from a scanner's
// image: the page's ImageDescription says so. A drawn page has no pixels of
// a scanner to keep, so Glyphon64 may fold its anti-aliased edges and store
// a page of black ink as 1-bit; a page without the mark is stored without
// the loss of a pixel (or as JPEG where that is smaller, as before).
inline constexpr const char* DrawnPageDescription = "Scandor: drawn page";
