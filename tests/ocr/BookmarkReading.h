#pragma once
// The bookmarks of a PDF as qpdf reads them (none of the program's own
// code), with every link of the outline tree checked on the way.
#include <string>
#include <vector>

namespace ocrtest {

struct ReadBookmark {
    int level = 1;
    std::string title; // UTF-8
    int page = 0;      // from 1; 0: no destination
    bool fit = false;  // the destination is /Fit
    bool operator==(const ReadBookmark&) const = default;
};

struct BookmarkReport {
    std::vector<ReadBookmark> bookmarks; // in reading order
    // Links that do not agree: /Parent, /Prev, /Last, /Count of the
    // /Outlines dictionary and of every item, and destinations that name
    // no page.
    std::vector<std::string> problems;
};

BookmarkReport readBookmarks(const std::string& pdfPath);

} // namespace ocrtest
