/*
 * Turns the outline tree of a PDF into a flat list of bookmarks and checks the tree's links while
 * walking it. readBookmarks first numbers the page objects from 1, then hands /Outlines to
 * Walk::children, which follows /First down and /Next along and adds to one shared report. The
 * page numbers must be there before the walk, because destinations are looked up in them. A link
 * that disagrees becomes a line of text in the report, so a damaged tree still gives the bookmarks
 * read.
 */
#include "BookmarkReading.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <map>
#include <set>

namespace ocrtest {
namespace {

struct Walk {
    std::map<QPDFObjGen, int> pageNumbers;
    std::set<QPDFObjGen> seen;
    BookmarkReport report;

    void problem(const std::string& what) { report.problems.push_back(what); }

    // Reads the children of `parent`; their number.
    int children(QPDFObjectHandle parent, int level) {
        QPDFObjectHandle item = parent.getKey("/First");
        QPDFObjectHandle previous = QPDFObjectHandle::newNull();
        int count = 0;
        while (item.isDictionary()) {
            // A link back to an earlier item would keep the loop or the recursion running for
            // good. The set serves every level; on a repeat this level ends at once, without the
            // check of /Last.
            if (!seen.insert(item.getObjGen()).second) {
                problem("an item is reached twice");
                return count;
            }
            ++count;
            if (!item.getKey("/Parent").isIndirect() ||
                item.getKey("/Parent").getObjGen() != parent.getObjGen())
                problem("an item whose /Parent is not its parent");
            const bool hasPrev = item.hasKey("/Prev");
            // The first child must have no /Prev at all; each later one must name the item just
            // handled.
            if (previous.isNull()
                    ? hasPrev
                    : !hasPrev || item.getKey("/Prev").getObjGen() != previous.getObjGen())
                problem("an item whose /Prev is not the item before");
            ReadBookmark bookmark;
            bookmark.level = level;
            bookmark.title = item.getKey("/Title").getUTF8Value();
            QPDFObjectHandle dest = item.getKey("/Dest");
            if (dest.isArray() && dest.getArrayNItems() >= 2) {
                const auto page = pageNumbers.find(dest.getArrayItem(0).getObjGen());
                // An unknown page leaves bookmark.page at 0, and the bookmark is still listed.
                if (page == pageNumbers.end())
                    problem("a destination that names no page");
                else
                    bookmark.page = page->second;
                bookmark.fit =
                    dest.getArrayItem(1).isName() && dest.getArrayItem(1).getName() == "/Fit";
            } else if (!dest.isNull()) {
                problem("a destination that is not an array");
            }
            report.bookmarks.push_back(bookmark);
            const int kids = children(item, level + 1);
            // Direct children count, not deeper ones: an item with two children, one of them with
            // three of its own, must say -2.
            if (kids > 0) {
                // Every item of ours starts closed: the count is negative.
                if (!item.getKey("/Count").isInteger() ||
                    item.getKey("/Count").getIntValue() != -kids)
                    problem("an item whose /Count is not minus its children");
            } else if (item.hasKey("/First") || item.hasKey("/Last") || item.hasKey("/Count")) {
                problem("an item without children that names some");
            }
            previous = item;
            item = item.getKey("/Next");
        }
        if (count > 0 && (!parent.getKey("/Last").isIndirect() ||
                          parent.getKey("/Last").getObjGen() != previous.getObjGen()))
            problem("a /Last that is not the last child");
        return count;
    }
};

} // namespace

BookmarkReport readBookmarks(const std::string& pdfPath) {
    QPDF pdf;
    pdf.processFile(pdfPath.c_str());
    Walk walk;
    int number = 0;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
        walk.pageNumbers.emplace(page.getObjectHandle().getObjGen(), ++number);
    // A PDF without an outline gives an empty report with no problem noted.
    QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
    if (!outlines.isDictionary())
        return walk.report;
    const int top = walk.children(outlines, 1);
    // Every item closed: the visible ones are the top level.
    if (!outlines.getKey("/Count").isInteger() || outlines.getKey("/Count").getIntValue() != top)
        walk.problem("an /Outlines /Count that is not the number of top-level items");
    return walk.report;
}

} // namespace ocrtest
