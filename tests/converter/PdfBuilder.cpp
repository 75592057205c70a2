/*
 * Builds a PDF in memory from numbered object bodies kept as text. Adding calls append to one
 * list, and an object's number is its position there plus one, so references can be written as
 * soon as an object is added. finish() fills in the catalog and page tree, then writes the objects
 * while noting their offsets for the cross-reference table.
 */
#include "PdfBuilder.h"

#include <cstdio>
#include <sstream>

// Both places must be taken before anything is added, because pages name 2 0 R as parent and the
// trailer names 1 0 R as root.
PdfBuilder::PdfBuilder() {
    objects_.push_back(""); // 1: catalog, written by finish()
    objects_.push_back(""); // 2: page tree, written by finish()
}

int PdfBuilder::add(const std::string& body) {
    objects_.push_back(body);
    // The size after the append is the new number: the first object added gets 3.
    return static_cast<int>(objects_.size());
}

int PdfBuilder::addStream(const std::string& dict, const std::string& data) {
    // /Length counts the data alone, not the line break before endstream.
    return add("<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream");
}

int PdfBuilder::addPage(double width, double height, const std::string& content,
                        const std::string& resources, const std::string& extra) {
    const int contents = addStream("", content);
    std::ostringstream page;
    page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << width << " " << height
         << "] /Resources " << resources << " /Contents " << ref(contents) << " " << extra << " >>";
    const int number = add(page.str());
    pages_.push_back(number);
    return number;
}

std::string PdfBuilder::finish() const {
    // Works on a copy, so the builder stays unchanged and finish() can be called again.
    std::vector<std::string> objects = objects_;
    objects[0] = "<< /Type /Catalog /Pages 2 0 R " + catalogExtra_ + " >>";
    std::string kids;
    for (int page : pages_)
        kids += ref(page) + " ";
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>";
    int infoObject = 0;
    if (!info_.empty()) {
        // Appended last, so no number already handed out shifts.
        objects.push_back(info_);
        infoObject = static_cast<int>(objects.size());
    }

    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // Entry 0 heads the list of free objects, hence one entry more than there are objects.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // An entry must be exactly 20 bytes, which the space before the line break completes: 10 +
        // 1 + 5 + 1 + 1 + 2.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
    if (infoObject)
        out += " /Info " + ref(infoObject);
    out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string PdfBuilder::ref(int object) {
    return std::to_string(object) + " 0 R";
}

std::string PdfBuilder::imageDict(int width, int height, int bitsPerComponent,
                                  const std::string& colorSpace) {
    return "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
           std::to_string(height) + " /BitsPerComponent " + std::to_string(bitsPerComponent) +
           " /ColorSpace " + colorSpace;
}

std::vector<uint8_t> PackBits(int width, int height, bool (*black)(int x, int y)) {
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> bits(rowBytes * static_cast<size_t>(height), 0);
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (black(x, y))
                bits[rowBytes * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] |=
                    static_cast<uint8_t>(0x80 >> (x % 8));
    return bits;
}

std::string GraySamples(const std::vector<uint8_t>& packedBlack) {
    std::string samples(packedBlack.size(), '\0');
    // Padding bits are flipped as well, but they lie beyond the image's width.
    for (size_t i = 0; i < packedBlack.size(); ++i)
        samples[i] = static_cast<char>(~packedBlack[i]);
    return samples;
}
