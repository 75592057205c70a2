#pragma once
// Writes the pages of a page store as one multi-page TIFF, in store order,
// copying each page's coded strips as they are (nothing is coded again).
#include <string>

class PageStore;

// Creates `path` as a new file (see OutputFile.h: an existing file or link
// there is an error and stays as it is). Refuses to begin, or stops, when the
// file would eat into the reserve of its volume (see VolumeRoom.h). On
// failure removes what it wrote and throws ConverterError (TiffError with
// libtiff's message when libtiff fails). The store must not be empty. A file
// that would pass the 4 GiB limit of classic TIFF is written as BigTIFF.
void WriteMultiPageTiff(const PageStore& store, const std::string& path);
