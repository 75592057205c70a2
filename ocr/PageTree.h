#pragma once
// The page tree of a PDF whose pages are written one by one, before their
// number is known. PDF/A-1 lets an array hold at most 8191 entries, so the
// pages cannot all hang from one /Pages node: they are gathered into nodes
// of at most kMaxKids pages as they come (every page names its node when it
// is written), and at the end these nodes are gathered, kMaxKids at a time
// and level by level, under one root. Every page so lies at the same depth,
// and a document of up to kMaxKids pages keeps a single /Pages node.
// Not thread-safe.
#include <functional>
#include <vector>

namespace glyphon {

class PageTree {
  public:
    static constexpr int kMaxKids = 128;

    // `reserveObject` hands out the number of an object that the caller
    // writes later: the nodes are numbered before they are written.
    explicit PageTree(std::function<int()> reserveObject);

    // The /Parent of the page written next, which then goes in by addPage.
    int parentOfNextPage();
    void addPage(int pageObject);
    int pageCount() const { return pages_; }

    struct Node {
        int object = 0;
        int parent = 0; // 0: the root
        std::vector<int> kids;
        int pageCount = 0;
    };
    // Every /Pages node, the root last. Throws std::logic_error without pages.
    std::vector<Node> finish();

  private:
    std::function<int()> reserveObject_;
    std::vector<Node> leaves_;
    int pages_ = 0;
};

} // namespace glyphon
