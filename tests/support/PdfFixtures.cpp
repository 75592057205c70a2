/*
 * Builds complete PDF files in memory from hand-written object bodies. Objects are numbered from 1
 * in the order they are added, and the bodies refer to each other by these numbers, so the order
 * of the add calls shapes the result. A number needed early is either reserved and filled in
 * later, or worked out beforehand and checked. The collected bodies are serialized only at the
 * end, with the catalog's number as the root.
 */
#include "PdfFixtures.h"

#include "PdfObjects.h"

#include <sstream>
#include <vector>

namespace {

// Collects objects and writes them with a correct cross-reference table.
class PdfWriter {
  public:
    // Hands out a number before its body exists, so that two objects can refer to each other. The
    // size after the push is the number: the first object is 1 and lies at index 0. The body stays
    // empty until set() fills it.
    int reserve() { objects_.emplace_back(); return static_cast<int>(objects_.size()); }
    void set(int number, std::string body) { objects_[static_cast<size_t>(number - 1)] = std::move(body); }
    int add(std::string body) { int n = reserve(); set(n, std::move(body)); return n; }
    static std::string stream(const std::string& dict, const std::string& data) {
        // /Length counts the data alone; the line break before endstream is not part of it.
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream";
    }
    std::string finish(int root) const { return SerializePdf(objects_, root); }

  private:
    std::vector<std::string> objects_;
};

// Each page names the tree as its /Parent and the tree lists each page in /Kids, so the catalog
// and tree are reserved first and set last. `content` delivers the page's drawing operators
// through its second argument; its return value is not used. Objects named in `resources` must
// already be in `w`.
std::string pagesDocument(int pages, const std::string& resources,
                          const std::string& (*content)(int, std::string&), PdfWriter& w) {
    int catalog = w.reserve();
    int tree = w.reserve();
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        std::string data;
        content(i, data);
        int stream = w.add(PdfWriter::stream("", data));
        int page = w.add("<< /Type /Page /Parent " + std::to_string(tree) +
                         " 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents " +
                         std::to_string(stream) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    w.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    w.set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    return w.finish(catalog);
}

} // namespace

std::string TextPdf(int pages, int charsPerPage) {
    PdfWriter w;
    int font = w.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // `content` is a plain function pointer, so the lambda below cannot capture charsPerPage. This
    // static carries it and is set anew before the pages are built.
    static int chars;
    chars = charsPerPage;
    return pagesDocument(
        pages, "<< /Font << /F1 " + std::to_string(font) + " 0 R >> >>",
        [](int, std::string& data) -> const std::string& {
            data = "BT /F1 4 Tf 5 190 Td 5 TL\n";
            int left = chars;
            // The ' operator moves down one line of 5 points before it shows its string, so the
            // first baseline is at 185. For 200 characters the lines hold 80, 80 and 40; for 0 the
            // page gets no text.
            while (left > 0) {
                int n = std::min(left, 80);
                data += "(" + std::string(static_cast<size_t>(n), 'x') + ") '\n";
                left -= n;
            }
            data += "ET";
            return data;
        },
        w);
}

std::string ScanPdf(int pages, size_t padding) {
    PdfWriter w;
    // No other object refers to the padding. It takes number 1 and shifts the later ones, which
    // works because they are taken from what add() returns.
    if (padding > 0)
        w.add(PdfWriter::stream("", std::string(padding, 'p')));
    // 160 x 160 pixels, 1 bit: a black frame and a bar, like a scanned form.
    std::string pixels;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; x += 8) {
            // A byte holds eight pixels, the leftmost in the highest bit, and starts all white. At
            // x = 0, y = 50 the four frame pixels are cleared, which gives 0x0F.
            unsigned char byte = 0xFF;
            for (int b = 0; b < 8; ++b) {
                // The frame is tested per pixel (x + b), the bar per byte (x), so the bar covers
                // whole bytes: pixels 24 to 143 in rows 71 to 89.
                bool black = y < 4 || y >= 156 || x + b < 4 || x + b >= 156 || (y > 70 && y < 90 && x > 20 && x < 140);
                if (black)
                    byte = static_cast<unsigned char>(byte & ~(0x80 >> b));
            }
            pixels += static_cast<char>(byte);
        }
    int image = w.add(PdfWriter::stream(
        "/Type /XObject /Subtype /Image /Width 160 /Height 160 /ColorSpace /DeviceGray "
        "/BitsPerComponent 1",
        pixels));
    return pagesDocument(
        pages, "<< /XObject << /Im1 " + std::to_string(image) + " 0 R >> >>",
        [](int, std::string& data) -> const std::string& {
            // An image fills the unit square; this matrix stretches it over the whole 200 x 200
            // page.
            data = "q 200 0 0 200 0 0 cm /Im1 Do Q";
            return data;
        },
        w);
}

namespace {

// A PDF text string of UTF-16BE code units, with its byte-order mark.
std::string Utf16Hex(const std::u16string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    // Four hex digits per unit, highest first: U+00DC becomes 00DC.
    for (const char16_t unit : text)
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[(unit >> shift) & 0xF];
    return out + ">";
}

// Pages of 72 x 72 points, each drawing `contents[i]`, under a catalog
// with the further entries `catalogExtra`; the page objects' numbers into
// `pageObjects`.
int PagesUnderCatalog(PdfWriter& w, const std::vector<std::string>& contents,
                      const std::string& catalogExtra, std::vector<int>& pageObjects) {
    // In a fresh writer the catalog is 1, the tree 2, and page i (from 0) has its content in 3 +
    // 2i and itself in 4 + 2i. Callers count on this to name objects in `catalogExtra` that they
    // add only after this call.
    const int catalog = w.reserve();
    const int tree = w.reserve();
    std::string kids;
    for (const std::string& content : contents) {
        const int stream = w.add(PdfWriter::stream("", content));
        const int page = w.add("<< /Type /Page /Parent " + std::to_string(tree) +
                               " 0 R /MediaBox [0 0 72 72] /Resources << >> /Contents " +
                               std::to_string(stream) + " 0 R >>");
        pageObjects.push_back(page);
        kids += std::to_string(page) + " 0 R ";
    }
    w.set(tree,
          "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
    w.set(catalog,
          "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R " + catalogExtra + " >>");
    return catalog;
}

} // namespace

std::string BookmarkedPdf() {
    PdfWriter w;
    const std::string bar = "0 g 10 10 50 20 re f";
    const int outlines = 11; // after the catalog, the tree and four pages with their contents
    std::vector<int> pages;
    const int catalog = PagesUnderCatalog(w, {bar, bar, "", bar},
                                          "/Outlines " + std::to_string(outlines) + " 0 R", pages);
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    // `page` counts from 0. The target is the top left corner of the 72 point high page, and zoom
    // 0 keeps the viewer's zoom.
    auto dest = [&](int page) { return " /Dest [" + ref(pages[page]) + " /XYZ 0 72 0]"; };
    // These must follow the order of the four add calls below, because the items link to each
    // other by these numbers.
    const int chapter = 12, overview = 13, blank = 14, appendix = 15;
    if (w.add("<< /Type /Outlines /First " + ref(chapter) + " /Last " + ref(appendix) +
              " /Count 2 >>") != outlines)
        return {};
    w.add("<< /Title (Kapitel 1) /Parent " + ref(outlines) + " /Next " + ref(appendix) +
          " /First " + ref(overview) + " /Last " + ref(blank) + " /Count 2" + dest(0) + " >>");
    w.add("<< /Title " + Utf16Hex(u"\u00DCbersicht \u2013 1.1") + " /Parent " + ref(chapter) +
          " /Next " + ref(blank) + dest(1) + " >>");
    w.add("<< /Title (Leerseite) /Parent " + ref(chapter) + " /Prev " + ref(overview) + dest(2) +
          " >>");
    w.add("<< /Title (Anhang) /Parent " + ref(outlines) + " /Prev " + ref(chapter) + dest(3) +
          " >>");
    return w.finish(catalog);
}

std::string XfaFormPdf(bool needsRendering, bool pageContent) {
    PdfWriter w;
    std::vector<int> pages;
    // The form's own description; its content does not matter here.
    const int xfa = 5;
    const int catalog =
        PagesUnderCatalog(w, {pageContent ? "0 g 10 10 50 20 re f" : ""},
                          "/AcroForm << /Fields [] /XFA " + std::to_string(xfa) + " 0 R" +
                              (needsRendering ? " /NeedsRendering true" : "") + " >>",
                          pages);
    const int next =
        w.add(PdfWriter::stream("", "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"/>"));
    // The catalog already names object 5, as the catalog, tree, content and page take 1 to 4. With
    // any other number /XFA would point elsewhere, so the result is then empty.
    return next == xfa ? w.finish(catalog) : std::string();
}
