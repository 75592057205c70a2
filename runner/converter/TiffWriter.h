#pragma once
// Writes the pages of a page store as one multi-page TIFF, in store order,
// copying each page's coded strips as they are (nothing is coded again).
#include <string>

class PageStore;

// Creates or overwrites `path`; on failure removes what it wrote and throws
// TiffError (a ConverterError) with libtiff's message. The store must not be
// empty. A file that would pass the 4 GiB limit of classic TIFF is written
// as BigTIFF.
void WriteMultiPageTiff(const PageStore& store, const std::string& path);
