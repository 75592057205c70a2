/*
 * Streams a PDF to a stdio file, numbering objects as they are written and noting where each one
 * starts. All output goes through put(), whose running byte count supplies the offsets of the
 * cross-reference table. Numbers needed before their object can be written, those of the catalog
 * and the page tree nodes, are reserved and filled in by end(). The order is begin() once,
 * addPage() at least once, then end(), which gathers the catalog entries of finishDocument and the
 * outline before it writes the catalog.
 */
#include "ocr/PdfWriter.h"

#include "ocr/Deflate.h"
#include "ocr/Errors.h"
#include "ocr/PdfDate.h"
#include "ocr/PdfOutline.h"
#include "platform/Random.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace glyphon {
namespace {

// Resource names that a page's /Resources dictionary and its content stream must share; addPage
// hands the same two to both.
const char* const kFontName = "F1";
const char* const kImageName = "Im0";
// Written last, but numbered first.
constexpr int kCatalog = 1;

// Maps every character code to itself: the codes are UTF-16 units.
const char* const kToUnicode =
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n"
    "/CMapType 2 def\n"
    "1 begincodespacerange\n"
    "<0000> <FFFF>\n"
    "endcodespacerange\n"
    "1 beginbfrange\n"
    "<0000> <FFFF> <0000>\n"
    "endbfrange\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\n"
    "end\n";

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The second test also refuses an empty file, which opens without an error.
    if (!in || bytes.str().empty())
        throw OutputError("cannot read the text-layer font " + path);
    return bytes.str();
}

std::string ref(int object) {
    return std::to_string(object) + " 0 R";
}

std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "<";
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xf];
    }
    return out + ">";
}

} // namespace

// The page tree draws its object numbers through this callback, so they come from the same
// sequence as all others. The callback holds `this`, so the writer has to stay where it was built.
PdfWriter::PdfWriter(const std::string& fontFile)
    : fontProgram_(readWholeFile(fontFile)), pageTree_([this] { return reserveObject(); }) {}

PdfWriter::~PdfWriter() = default;

// The count starts at 0 with the header. Offsets are right only while every byte of the file
// passes through here.
void PdfWriter::put(const std::string& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
        throw OutputError(std::string("the PDF cannot be written: ") + std::strerror(errno));
    written_ += bytes.size();
}

// The offset is taken before the object's first byte goes out. The number is the new size of
// offsets_: with six entries there, the next object is 7.
int PdfWriter::beginObject() {
    offsets_.push_back(written_);
    const int object = static_cast<int>(offsets_.size());
    put(std::to_string(object) + " 0 obj\n");
    return object;
}

// Holds a place with offset 0, which writeReservedObject must replace before end() builds the
// table.
int PdfWriter::reserveObject() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void PdfWriter::writeReservedObject(int object, const std::string& body) {
    offsets_[static_cast<std::size_t>(object) - 1] = written_;
    put(std::to_string(object) + " 0 obj\n" + body + "\nendobj\n");
}

int PdfWriter::writeObject(const std::string& body) {
    const int object = beginObject();
    put(body + "\nendobj\n");
    return object;
}

int PdfWriter::writeStream(const std::string& entries, const std::string& data, bool compress) {
    const std::string packed = compress ? deflate(data) : std::string();
    const std::string& bytes = compress ? packed : data;
    const int object = beginObject();
    // The length covers the stream's bytes as stored, packed or not, without the line end put
    // before endstream.
    put("<< " + entries + (compress ? " /Filter /FlateDecode" : "") + " /Length " +
        std::to_string(bytes.size()) + " >>\nstream\n");
    put(bytes);
    put("\nendstream\nendobj\n");
    return object;
}

// Works from the font file up to the Type0 font, because each dictionary names objects whose
// numbers are known only once they are written.
void PdfWriter::writeFont() {
    const int fontFile =
        writeStream("/Length1 " + std::to_string(fontProgram_.size()), fontProgram_, true);
    const int descriptor = writeObject(
        "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 0 500 1000]"
        " /ItalicAngle 0 /Ascent 1000 /Descent -1 /CapHeight 1000 /StemV 80 /FontFile2 " +
        ref(fontFile) + " >>");
    // Every CID shows glyph 1: the font's only real glyph.
    std::string cidToGid(2 * 65536, '\0');
    // An entry is two bytes, high byte first, so setting the odd bytes makes all 65536 entries
    // 0001.
    for (size_t i = 1; i < cidToGid.size(); i += 2)
        cidToGid[i] = '\1';
    const int cidToGidMap = writeStream("", cidToGid, true);
    const int cidFont = writeObject(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont"
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500"
        " /FontDescriptor " +
        ref(descriptor) + " /CIDToGIDMap " + ref(cidToGidMap) + " >>");
    const int toUnicode = writeStream("", kToUnicode, true);
    font_ =
        writeObject("<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H"
                    " /DescendantFonts [" +
                    ref(cidFont) + "] /ToUnicode " + ref(toUnicode) + " >>");
}

int PdfWriter::writeImage(const EncodedImage& image) {
    std::string colourSpace = image.components == 3 ? "/DeviceRGB" : "/DeviceGray";
    // An indexed colour space states its highest index, not its number of colours: 48 palette
    // bytes at 3 components give 48 / 3 - 1 = 15.
    if (!image.palette.empty())
        colourSpace = std::string("[/Indexed ") +
                      (image.paletteComponents == 3 ? "/DeviceRGB " : "/DeviceGray ") +
                      std::to_string(image.palette.size() / image.paletteComponents - 1) + " " +
                      hex(reinterpret_cast<const unsigned char*>(image.palette.data()),
                          image.palette.size()) +
                      "]";
    std::string entries = "/Type /XObject /Subtype /Image /Width " + std::to_string(image.width) +
                          " /Height " + std::to_string(image.height) + " /ColorSpace " +
                          colourSpace + " /BitsPerComponent " +
                          std::to_string(image.bitsPerComponent);
    switch (image.filter) {
    case EncodedImage::Filter::CcittG4:
        entries += " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " +
                   std::to_string(image.width) + " /Rows " + std::to_string(image.height) +
                   (image.blackIs1 ? " /BlackIs1 true" : "") + " >>";
        break;
    case EncodedImage::Filter::Flate:
        entries += " /Filter /FlateDecode";
        // A reader needs the sample layout to find the row length and the pixel to the left when
        // it undoes the prediction; 0 writes no parameters.
        if (image.pngPredictor)
            entries += " /DecodeParms << /Predictor " + std::to_string(image.pngPredictor) +
                       " /Colors " + std::to_string(image.components) + " /BitsPerComponent " +
                       std::to_string(image.bitsPerComponent) + " /Columns " +
                       std::to_string(image.width) + " >>";
        break;
    case EncodedImage::Filter::Dct:
        // A scanner's JPEG keeps every byte; its Huffman coding, often made
        // with the standard tables, still packs by a tenth or more.
        if (std::string packed = deflate(image.data); packed.size() < image.data.size() * 0.97) {
            // Taken only when more than 3% is saved: 100000 bytes must pack to less than 97000.
            // Filters are listed in decoding order, so a reader inflates first and then decodes
            // the JPEG.
            const int object = beginObject();
            put("<< " + entries + " /Filter [/FlateDecode /DCTDecode] /Length " +
                std::to_string(packed.size()) + " >>\nstream\n");
            put(packed);
            put("\nendstream\nendobj\n");
            return object;
        }
        entries += " /Filter /DCTDecode";
        break;
    }
    // Arrives compressed: written as it is.
    return writeStream(entries, image.data, false);
}

void PdfWriter::begin(const DocumentInfo& info, std::FILE* out) {
    if (begun_)
        throw std::logic_error("PdfWriter::begin called twice");
    begun_ = true;
    info_ = info;
    out_ = out;
    // Four bytes above 127 in the second line mark the file as binary.
    put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Numbering starts empty here, so the reservation that follows gets number 1, the value of
    // kCatalog.
    offsets_.clear();
    reserveObject(); // the catalog comes last
    writeFont();
}

void PdfWriter::addPage(const PdfPage& page) {
    if (!begun_)
        throw std::logic_error("PdfWriter::addPage before begin");
    const int image = writeImage(page.image);
    const int content =
        writeStream("", pageContent(page.geometry, page.text, kImageName, kFontName), true);
    // The page names its parent now, although that node is written in end(): a page already
    // streamed out cannot be changed later.
    const int parent = pageTree_.parentOfNextPage();
    const int pageObject = writeObject(
        "<< /Type /Page /Parent " + ref(parent) + " /MediaBox [0 0 " +
        pdfNumber(page.geometry.widthPt()) + " " + pdfNumber(page.geometry.heightPt()) +
        "] /Resources << /XObject << /" + kImageName + " " + ref(image) + " >> /Font << /" +
        kFontName + " " + ref(font_) + " >> >> /Contents " + ref(content) + " >>");
    pageTree_.addPage(pageObject);
    pageObjects_.push_back(pageObject);
    // Written out now, so that the page's bytes leave memory with it.
    if (std::fflush(out_) != 0)
        throw OutputError(std::string("the PDF cannot be written: ") + std::strerror(errno));
}

void PdfWriter::finishDocument(const PdfMetadata&) {}

int PdfWriter::writePageTree() {
    const std::vector<PageTree::Node> nodes = pageTree_.finish();
    for (const PageTree::Node& node : nodes) {
        std::string kids;
        for (int kid : node.kids)
            kids += (kids.empty() ? "" : " ") + ref(kid);
        writeReservedObject(
            node.object,
            "<< /Type /Pages" + (node.parent ? " /Parent " + ref(node.parent) : std::string()) +
                " /Kids [" + kids + "] /Count " + std::to_string(node.pageCount) + " >>");
    }
    // Relies on the root being last in the list, and on the list not being empty; end() refuses a
    // document without pages.
    return nodes.back().object;
}

void PdfWriter::end() {
    if (!begun_ || pageTree_.pageCount() == 0)
        throw std::logic_error("PdfWriter::end without pages");
    // One record feeds both the Info dictionary and finishDocument, so the two agree on the texts
    // and on the modification time.
    const PdfMetadata metadata = makePdfMetadata(info_, localPdfDate(std::time(nullptr)));
    const int info = writeObject(infoDictionary(metadata));

    // Has to run before the catalog is written, which takes in what addToCatalog gathered.
    finishDocument(metadata);

    if (!outline_.empty()) {
        // Numbered as they are written, the /Outlines dictionary first.
        const int outlines = static_cast<int>(offsets_.size()) + 1;
        for (const std::string& body : outlineObjects(outline_, outlines, pageObjects_))
            writeObject(body);
        catalogExtra_ += " /Outlines " + ref(outlines);
    }

    const int root = writePageTree();
    writeReservedObject(kCatalog, "<< /Type /Catalog /Pages " + ref(root) + catalogExtra_ + " >>");

    // Taken before the table goes out, since startxref has to give the position of the table's
    // first byte.
    const std::uint64_t xref = written_;
    std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n";
    // Entry 0 heads the list of free objects. It takes 20 bytes with its two-byte line end, the
    // fixed size that lets a reader jump straight to an entry; offset 1234 likewise becomes
    // "0000001234 00000 n".
    table += "0000000000 65535 f\r\n";
    char entry[32];
    for (std::uint64_t offset : offsets_) {
        std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                      static_cast<unsigned long long>(offset));
        table += entry;
    }
    // A new file: both halves of its identifier are the same.
    unsigned char id[16];
    platform::randomBytes(id, sizeof id);
    const std::string idText = hex(id, sizeof id);
    table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
             ref(kCatalog) + " /Info " + ref(info) + " /ID [" + idText + " " + idText +
             "] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    put(table);
}

} // namespace glyphon
