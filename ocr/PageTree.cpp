/*
 * Gathers page objects into leaf nodes as they arrive and builds the parent levels over them at
 * the end. For each page parentOfNextPage comes first and opens a new leaf when the last one is
 * full; addPage then fills that leaf. finish belongs after the last page, since it reserves
 * further object numbers.
 */
#include "ocr/PageTree.h"

#include <stdexcept>

namespace glyphon {

PageTree::PageTree(std::function<int()> reserveObject) : reserveObject_(std::move(reserveObject)) {}

int PageTree::parentOfNextPage() {
    if (leaves_.empty() || static_cast<int>(leaves_.back().kids.size()) == kMaxKids)
        leaves_.push_back(Node{reserveObject_(), 0, {}, 0});
    return leaves_.back().object;
}

void PageTree::addPage(int pageObject) {
    if (leaves_.empty() || static_cast<int>(leaves_.back().kids.size()) == kMaxKids)
        throw std::logic_error("PageTree::addPage without parentOfNextPage");
    Node& leaf = leaves_.back();
    leaf.kids.push_back(pageObject);
    ++leaf.pageCount;
    ++pages_;
}

std::vector<PageTree::Node> PageTree::finish() {
    if (leaves_.empty())
        throw std::logic_error("PageTree::finish without pages");
    std::vector<Node> all;
    std::vector<Node> level = leaves_;
    // For 300 pages the leaves hold 128, 128 and 44, and one pass sets a root with count 300 above
    // them. A single leaf skips the loop and is itself the root, its parent still 0.
    while (level.size() > 1) {
        std::vector<Node> above;
        for (Node& node : level) {
            if (above.empty() || static_cast<int>(above.back().kids.size()) == kMaxKids)
                above.push_back(Node{reserveObject_(), 0, {}, 0});
            node.parent = above.back().object;
            above.back().kids.push_back(node.object);
            above.back().pageCount += node.pageCount;
        }
        all.insert(all.end(), level.begin(), level.end());
        level = std::move(above);
    }
    all.push_back(level.front());
    return all;
}

} // namespace glyphon
