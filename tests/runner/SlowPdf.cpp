/*
 * Builds two small PDFs in memory that take far more work to render than their size suggests, one
 * through nested forms and one through a huge page. Both functions list their objects in number
 * order, so a string's position in the list is its object number, with the catalog first.
 * References such as "5 0 R" depend on that order: an object put in between would shift each one
 * behind it.
 */
#include "SlowPdf.h"

#include "PdfObjects.h"

#include <vector>

namespace {

// /Length counts the body alone, not the line end written before endstream.
std::string Stream(const std::string& dictionary, const std::string& body) {
    return "<< " + dictionary + " /Length " + std::to_string(body.size()) + " >>\nstream\n" + body +
           "\nendstream";
}

} // namespace

// Needs a depth of at least 1, because the page names object 5 in any case. The work grows as fan
// to the power of depth: fan 10 and depth 3 paint the innermost form 1000 times per page, from
// three form objects.
std::string NestedFormPdf(int pages, int fan, int depth) {
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += "3 0 R ";
    std::string draw;
    for (int i = 0; i < fan; ++i)
        draw += "q 0.97 0 0 0.97 " + std::to_string(i) + " " + std::to_string(i) + " cm /X Do Q ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X 5 0 "
        "R >> >> /Contents 4 0 R >>",
        Stream("", draw),
    };
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792]";
    for (int level = 0; level < depth; ++level) {
        // Level 0 is object 5, so the form it draws is 6 + level; the last level paints shapes and
        // refers to nothing.
        const int next = 6 + level;
        objects.push_back(
            level + 1 == depth
                ? Stream(form, "0.5 g 10 10 300 300 re f 0 0 1 rg 20 20 m 400 500 l 100 600 l h f")
                : Stream(form + " /Resources << /XObject << /X " + std::to_string(next) +
                             " 0 R >> >>",
                         draw));
    }
    return SerializePdf(objects, 1);
}

// Needs more than 20 points: 1000 gives a square of 980 that leaves a margin of 10 on each side.
std::string LargePagePdf(int points) {
    const std::string size = std::to_string(points);
    return SerializePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + " " + size +
                             "] /Contents 4 0 R >>",
                         Stream("", "0 0 1 rg 10 10 " + std::to_string(points - 20) + " " +
                                        std::to_string(points - 20) + " re f")},
                        1);
}
