/*
 * Turns a flat list of levelled titles into the bodies of linked PDF objects, in two passes. The
 * first finds each item's parent with a stack of open items and records the links as indices; the
 * second turns indices into object numbers, so an item can name a sibling that comes later. The
 * caller must write the bodies in the returned order, with no other object between them, starting
 * at firstObject.
 */
#include "ocr/PdfOutline.h"

#include "ocr/PdfMetadata.h"

namespace glyphon {
namespace {

std::string ref(int object) {
    return std::to_string(object) + " 0 R";
}

struct Node {
    int parent = -1; // index of the parent item, -1: the /Outlines dictionary
    int prev = -1, next = -1, first = -1, last = -1;
    int children = 0;
};

} // namespace

std::vector<std::string> outlineObjects(const std::vector<OutlineItem>& items, int firstObject,
                                        const std::vector<int>& pageObjects) {
    const int count = static_cast<int>(items.size());
    auto object = [firstObject](int index) { return firstObject + 1 + index; };
    std::vector<Node> nodes(items.size());
    Node top;
    // The items open at each level, from the top: the parent of the next
    // item is the last one of a lower level.
    std::vector<int> open;
    for (int i = 0; i < count; ++i) {
        // Closes items until fewer than this item's level remain open. Levels 1, 2, 2, 1 give the
        // parents top, item 0, item 0, top: the third item closes its sibling, the fourth closes
        // both open items.
        while (!open.empty() && static_cast<int>(open.size()) >= items[i].level)
            open.pop_back();
        Node& node = nodes[i];
        node.parent = open.empty() ? -1 : open.back();
        Node& parent = node.parent < 0 ? top : nodes[node.parent];
        if (parent.last >= 0) {
            nodes[parent.last].next = i;
            node.prev = parent.last;
        } else {
            parent.first = i;
        }
        parent.last = i;
        ++parent.children;
        open.push_back(i);
    }

    std::vector<std::string> bodies;
    bodies.reserve(items.size() + 1);
    bodies.push_back("<< /Type /Outlines" +
                     (top.first >= 0
                          ? " /First " + ref(object(top.first)) + " /Last " + ref(object(top.last))
                          : std::string()) +
                     " /Count " + std::to_string(top.children) + " >>");
    for (int i = 0; i < count; ++i) {
        const Node& node = nodes[i];
        std::string body = "<< /Title " + pdfTextString(cleanMetadataText(items[i].title)) +
                           " /Parent " + ref(node.parent < 0 ? firstObject : object(node.parent));
        if (node.prev >= 0)
            body += " /Prev " + ref(object(node.prev));
        if (node.next >= 0)
            body += " /Next " + ref(object(node.next));
        // A negative count marks the item as closed. Its children are closed too, so opening it
        // shows just its direct children.
        if (node.first >= 0)
            body += " /First " + ref(object(node.first)) + " /Last " + ref(object(node.last)) +
                    " /Count -" + std::to_string(node.children);
        const int page = items[i].page;
        if (page >= 1 && page <= static_cast<int>(pageObjects.size()))
            body += " /Dest [" + ref(pageObjects[static_cast<std::size_t>(page) - 1]) + " /Fit]";
        bodies.push_back(body + " >>");
    }
    return bodies;
}

} // namespace glyphon
