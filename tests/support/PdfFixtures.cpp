/*
 * Builds PDFs in memory, object by object. TextPdf and ScanPdf first add the shared font or image,
 * then hand pagesDocument a resources dictionary that names it and a callback that fills each
 * page's content stream. PdfWriter gives out the object numbers, and SerializePdf turns the list
 * into the file.
 */
#include "PdfFixtures.h"

#include "PdfObjects.h"

#include <sstream>
#include <vector>

namespace {

// Collects objects and writes them with a correct cross-reference table.
class PdfWriter {
  public:
    // Object numbers start at 1, so object n is at index n - 1; a reserved one stays empty until
    // set() fills it.
    int reserve() { objects_.emplace_back(); return static_cast<int>(objects_.size()); }
    void set(int number, std::string body) { objects_[static_cast<size_t>(number - 1)] = std::move(body); }
    int add(std::string body) { int n = reserve(); set(n, std::move(body)); return n; }
    static std::string stream(const std::string& dict, const std::string& data) {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream";
    }
    std::string finish(int root) const { return SerializePdf(objects_, root); }

  private:
    std::vector<std::string> objects_;
};

std::string pagesDocument(int pages, const std::string& resources,
                          const std::string& (*content)(int, std::string&), PdfWriter& w) {
    // Pages name the tree as their parent and the tree lists the pages, so its number is needed
    // before its body can be written. With a font as object 1 and two pages, the catalog is 2, the
    // tree 3, the streams 4 and 6, the pages 5 and 7.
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
    // pagesDocument takes a plain function pointer, so the lambda cannot capture charsPerPage and
    // reads it from this static.
    static int chars;
    chars = charsPerPage;
    return pagesDocument(
        pages, "<< /Font << /F1 " + std::to_string(font) + " 0 R >> >>",
        [](int, std::string& data) -> const std::string& {
            data = "BT /F1 4 Tf 5 190 Td 5 TL\n";
            int left = chars;
            while (left > 0) {
                // 200 characters give lines of 80, 80 and 40; the ' operator moves down by the
                // leading of 5 before it shows each.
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
    if (padding > 0)
        w.add(PdfWriter::stream("", std::string(padding, 'p')));
    // 160 x 160 pixels, 1 bit: a black frame and a bar, like a scanned form.
    std::string pixels;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; x += 8) {
            unsigned char byte = 0xFF;
            for (int b = 0; b < 8; ++b) {
                // A set bit is white and the highest bit is the leftmost pixel: at x = 0 the side
                // frame clears four bits, 0xFF to 0x0F. The bar tests only the byte's first pixel,
                // so it covers whole bytes, pixels 24 to 143.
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
            data = "q 200 0 0 200 0 0 cm /Im1 Do Q";
            return data;
        },
        w);
}
