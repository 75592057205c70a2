#pragma once
// A small writer of PDF files for the tests: objects as text, a page tree, an
// optional information dictionary and a correct cross-reference table, so
// that each test states the PDF it needs in a few readable lines.
#include <cstdint>
#include <string>
#include <vector>

class PdfBuilder {
  public:
    PdfBuilder();

    // Adds an object with body `body` ("<< ... >>", "[...]", ...); its number.
    int add(const std::string& body);
    // Sets the body of object `object` (from add), for objects that name
    // each other before all are known.
    void set(int object, const std::string& body) {
        objects_.at(static_cast<size_t>(object) - 1) = body;
    }
    // Adds a stream; `dict` holds the dictionary's entries without the
    // brackets and without /Length.
    int addStream(const std::string& dict, const std::string& data);
    // Adds a page of `width` x `height` points drawing `content`, with the
    // resources `resources` ("<< ... >>") and further entries `extra`.
    int addPage(double width, double height, const std::string& content,
                const std::string& resources = "<< >>", const std::string& extra = "");
    // Puts the page `page` (from addPage) into the page tree once more: one
    // page object may stand for many pages.
    void addPageAgain(int page) { pages_.push_back(page); }
    // The body of the Info dictionary ("<< /Title (x) >>").
    void setInfo(const std::string& info) { info_ = info; }
    // Further entries of the catalog ("/AcroForm 9 0 R").
    void setCatalogExtra(const std::string& extra) { catalogExtra_ = extra; }

    std::string finish() const;

    // A reference "N 0 R".
    static std::string ref(int object);
    // An image XObject dictionary's entries for `width` x `height` samples.
    static std::string imageDict(int width, int height, int bitsPerComponent,
                                 const std::string& colorSpace);

  private:
    std::vector<std::string> objects_; // index 0 is object 1
    std::vector<int> pages_;
    std::string info_;
    std::string catalogExtra_;
};

// Packed rows (1 = black) of a `width` x `height` 1-bit picture, each row
// padded to whole bytes.
std::vector<uint8_t> PackBits(int width, int height, bool (*black)(int x, int y));
// The same rows as PDF samples of a DeviceGray 1-bit image (1 = white).
std::string GraySamples(const std::vector<uint8_t>& packedBlack);
