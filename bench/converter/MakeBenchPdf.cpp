// Writes a benchmark PDF of pages of one kind:
//   bilevel  1-bit scans at 300 dpi (CCITT Group 4), letter-sized, as office
//            scanners make
//   gray     8-bit gray scans at 300 dpi (JPEG), letter-sized
//   colour   24-bit colour scans at 300 dpi (JPEG), letter-sized
//   text     born-digital text pages (no images), letter-sized
// and A4 1-bit scans at 300 dpi in each coding that scanners and PDF tools
// write (see kCodings below).
// Usage: converter_bench_pdf <kind> <pages> <out.pdf>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <mupdf/fitz.h>

#include "SampleCodings.h"

namespace {

// Draws synthetic pages from seeded random numbers, codes them and writes them as numbered PDF
// objects. main sends a kind found in kCodings to WriteCodedScans, which uses A4 pictures and
// CodePicture, and handles the letter-sized kinds itself. Scans are drawn and coded up front, four
// of them, and then used in turn, so coding time does not grow with the page count. Both paths
// share one PdfFile: numbers are reserved first, bodies follow in whatever order suits, and finish
// comes last because it needs every offset.
constexpr int kLetterWidth = 2550, kLetterHeight = 3300; // letter at 300 dpi
constexpr int kA4Width = 2480, kA4Height = 3508;         // A4 at 300 dpi

struct BilevelKind {
    const char* name;
    SampleCoding coding;
    bool inverted; // samples turned around under /Decode [1 0]
};
// The usage text and FindCoding both read this table, so a new row is enough to offer a new name.
// main looks here before it tries the letter-sized kinds, so a row named like one of them would
// take its place.
constexpr BilevelKind kCodings[] = {
    {"g4", SampleCoding::GroupFour, false},
    {"g4-blackis1", SampleCoding::GroupFourBlackIs1, false}, // as img2pdf and PIL write
    {"g4-decode", SampleCoding::GroupFour, true},
    {"g3-1d", SampleCoding::GroupThreeOneDimensional, false},
    {"g3-2d", SampleCoding::GroupThreeTwoDimensional, false},
    {"flate", SampleCoding::Flate, false},
    {"plain", SampleCoding::Plain, false},
    {"jbig2", SampleCoding::Jbig2, false}, // generic region, as jbig2enc writes without -s
    {"jbig2-mmr", SampleCoding::Jbig2Mmr, false},
    {"jbig2-globals", SampleCoding::Jbig2WithGlobals, false}, // symbols, as jbig2enc -s
    {"mask", SampleCoding::ImageMaskGroupFour, false},
};

const BilevelKind* FindCoding(const std::string& kind) {
    for (const BilevelKind& k : kCodings)
        if (kind == k.name)
            return &k;
    return nullptr;
}

// A PDF written object by object straight to the file.
class PdfFile {
  public:
    explicit PdfFile(const std::string& path) : out_(std::fopen(path.c_str(), "wb")) {
        if (!out_)
            throw std::runtime_error("cannot create " + path);
        put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    }
    ~PdfFile() {
        if (out_)
            std::fclose(out_);
    }
    // Hands out the next object number, counting from 1, and holds its place in the offset table
    // with 0. This lets a page name its parent or image before that object is written. Each
    // reserved number has to be written before finish, or its entry keeps offset 0.
    int reserve() {
        offsets_.push_back(0);
        return static_cast<int>(offsets_.size());
    }
    void object(int number, const std::string& body) {
        offsets_[number - 1] = std::ftell(out_);
        put(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    }
    // /Length counts only the data; the line break put before endstream is not part of it. dict
    // holds the entries besides /Length and may be empty, as for page contents.
    void stream(int number, const std::string& dict, const void* data, size_t size) {
        offsets_[number - 1] = std::ftell(out_);
        put(std::to_string(number) + " 0 obj\n<< " + dict + " /Length " + std::to_string(size) +
            " >>\nstream\n");
        std::fwrite(data, 1, size, out_);
        put("\nendstream\nendobj\n");
    }
    // Writes the table and trailer by which readers find the objects, so nothing may follow it.
    // The table's own position is noted first, since startxref has to give it.
    void finish(int root) {
        const long xref = std::ftell(out_);
        put("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
        for (long offset : offsets_) {
            char line[32];
            // Readers find an entry by its position, so each has to be exactly 20 bytes: 10
            // digits, a blank, 5 digits, a blank, n, a blank and the line feed. Offset 1234
            // becomes 0000001234.
            std::snprintf(line, sizeof line, "%010ld 00000 n \n", offset);
            put(line);
        }
        put("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
            std::to_string(root) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    }

  private:
    void put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), out_); }
    FILE* out_;
    std::vector<long> offsets_;
};

// A scanned page: paper with a little blotchy noise, lines of "words" made
// of letter-sized marks in dark ink.
std::vector<uint8_t> ScanPicture(int width, int height, int components, unsigned seed,
                                 bool bilevel) {
    std::mt19937 random(seed);
    // Rows lie without padding and the components side by side: component c of pixel (x, y) is at
    // (y * width + x) * components + c. The 255 is the white paper of 1-bit scans.
    std::vector<uint8_t> pixels(size_t(width) * height * components, 255);
    if (!bilevel) {
        std::uniform_int_distribution<int> paper(238, 250);
        for (int by = 0; by < height; by += 8)
            for (int bx = 0; bx < width; bx += 8) {
                const uint8_t level = static_cast<uint8_t>(paper(random));
                for (int y = by; y < std::min(by + 8, height); ++y)
                    for (int x = bx; x < std::min(bx + 8, width); ++x)
                        for (int c = 0; c < components; ++c)
                            pixels[(size_t(y) * width + x) * components + c] = level;
            }
    }
    std::uniform_int_distribution<int> letters(2, 10), ink(10, 70), hole(0, 3);
    for (int y = 300; y + 40 < height - 300; y += 70) {
        // A word starts at least 451 pixels before the right edge and is at most 10 * 22 = 220
        // wide, so the marks need no bounds check. The letter loop moves x on, 22 per mark.
        for (int x = 250; x < width - 450;) {
            const int count = letters(random);
            const uint8_t level = static_cast<uint8_t>(bilevel ? 0 : ink(random));
            for (int l = 0; l < count; ++l, x += 22) {
                const int h = hole(random);
                for (int yy = y; yy < y + 30; ++yy)
                    for (int xx = x; xx < x + 17; ++xx) {
                        // The 17 by 30 mark keeps 5-pixel strokes at both sides. Value 0 leaves a
                        // closed ring, 1 is open at the bottom, 2 at the top, and 3 stays solid.
                        const bool inHole = xx > x + 4 && xx < x + 12 &&
                                            ((h == 0 && yy > y + 6 && yy < y + 24) ||
                                             (h == 1 && yy > y + 12) || (h == 2 && yy < y + 18));
                        if (inHole)
                            continue;
                        // In colour, every tenth line (y = 300, 1000, ...) gets 160 in its third
                        // component and so turns blue.
                        for (int c = 0; c < components; ++c)
                            pixels[(size_t(yy) * width + xx) * components + c] =
                                components == 3 && c == 2 && y % 700 == 300 ? 160 : level;
                    }
            }
            x += 30;
        }
    }
    if (components == 3) // a coloured stamp
        for (int yy = 2600; yy < 2900; ++yy)
            for (int xx = 1700; xx < 2300; ++xx) {
                uint8_t* p = &pixels[(size_t(yy) * width + xx) * 3];
                p[0] = 200, p[1] = 40, p[2] = 40;
            }
    return pixels;
}

// Expects a letter-sized picture as ScanPicture lays it out. The standard error handler of libjpeg
// ends the program on a fatal error, so the calls here hand back no failure to check.
std::vector<uint8_t> Jpeg(const std::vector<uint8_t>& pixels, int components) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, the library allocates one and may replace it as the data grows; buffer
    // and size are to be read only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kLetterWidth;
    cinfo.image_height = kLetterHeight;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Picks its defaults from in_color_space, so that has to be set before, and the quality after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<uint8_t*>(&pixels[size_t(cinfo.next_scanline) * kLetterWidth * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> result(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    // jpeg_destroy_compress leaves the memory buffer to the caller.
    std::free(buffer);
    return result;
}

std::vector<uint8_t> GroupFour(const std::vector<uint8_t>& gray) {
    // Each row takes 319 whole bytes for 2550 pixels, the last two bits staying 0. The leftmost
    // pixel is the top bit: x = 10 sets 0x20 in byte 1.
    std::vector<uint8_t> packed(size_t((kLetterWidth + 7) / 8) * kLetterHeight, 0);
    for (int y = 0; y < kLetterHeight; ++y)
        for (int x = 0; x < kLetterWidth; ++x)
            if (gray[size_t(y) * kLetterWidth + x] >= 128) // 1 = white, as PDF samples
                packed[size_t(y) * ((kLetterWidth + 7) / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_buffer* coded = fz_compress_ccitt_fax_g4(ctx, packed.data(), kLetterWidth, kLetterHeight);
    // Copied out first, as the coded bytes go with the buffer, which in turn has to be dropped
    // while its context exists.
    std::vector<uint8_t> result(coded->data, coded->data + coded->len);
    fz_drop_buffer(ctx, coded);
    fz_drop_context(ctx);
    return result;
}

std::string TextPage(unsigned seed) {
    std::mt19937 random(seed);
    // The % 14 below has to match the number of words. They hold no parenthesis or backslash, so
    // they can go into a PDF string unescaped.
    const char* words[] = {"Vertrag", "the",       "invoice", "Rechnung", "amount", "und",   "page",
                           "scanner", "Lieferung", "of",      "delivery", "Betrag", "total", "an"};
    std::string content = "0.2 0.2 0.6 rg BT /F2 18 Tf 72 720 Td (Quarterly report) Tj ET\n"
                          "0 0 0 RG 1 w 72 710 m 540 710 l S\n0 g BT /F1 10 Tf 72 690 Td 12 TL\n";
    for (int line = 0; line < 50; ++line) {
        std::string text;
        while (text.size() < 90)
            text += std::string(words[random() % 14]) + " ";
        content += "(" + text + ") Tj T*\n";
    }
    return content + "ET\n";
}

// Packed rows, 1 = black, of a gray picture.
std::vector<uint8_t> BlackBits(const std::vector<uint8_t>& gray, int width, int height) {
    // Bits are the reverse of GroupFour's: dark pixels set a 1, and CodePicture is given them that
    // way. A row of 2480 pixels takes 310 bytes.
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> packed(rowBytes * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (gray[size_t(y) * width + x] < 128)
                packed[size_t(y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    return packed;
}

// A4 1-bit scans, each page its own image object in the kind's coding.
void WriteCodedScans(const BilevelKind& kind, int pages, PdfFile& pdf, int catalog, int tree) {
    std::vector<CodedPicture> scans;
    for (unsigned v = 0; v < 4; ++v) {
        const auto picture = ScanPicture(kA4Width, kA4Height, 1, v + 1, true);
        scans.push_back(CodePicture(kind.coding, kind.inverted,
                                    BlackBits(picture, kA4Width, kA4Height), kA4Width, kA4Height));
    }
    // A mask carries no colour of its own and is painted in the current fill colour, so its page
    // content sets black first.
    const bool mask =
        kind.coding == SampleCoding::ImageMask || kind.coding == SampleCoding::ImageMaskGroupFour;
    // The image's unit square is scaled to the page: 2480 * 72 / 300 = 595.2 and 3508 * 72 / 300 =
    // 841.92 points.
    const std::string content =
        std::string(mask ? "0 g " : "") + "q 595.2 0 0 841.92 0 0 cm /Im Do Q\n";
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        const int page = pdf.reserve(), contents = pdf.reserve(), image = pdf.reserve();
        const CodedPicture& scan = scans[size_t(i) % scans.size()];
        // 0 stands for no globals, as object numbers start at 1.
        int globals = 0;
        if (!scan.globals.empty()) {
            globals = pdf.reserve();
            pdf.stream(globals, "", scan.globals.data(), scan.globals.size());
        }
        pdf.stream(image, ImageEntries(scan, globals), scan.data.data(), scan.data.size());
        pdf.stream(contents, "", content.data(), content.size());
        pdf.object(page, "<< /Type /Page /Parent " + std::to_string(tree) +
                             " 0 R /MediaBox [0 0 595.2 841.92] /Resources << /XObject << /Im " +
                             std::to_string(image) + " 0 R >> >> /Contents " +
                             std::to_string(contents) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    pdf.object(tree,
               "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    pdf.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    pdf.finish(catalog);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: %s <kind> <pages> <out.pdf>\n  kinds: bilevel gray colour text",
                     argv[0]);
        for (const BilevelKind& k : kCodings)
            std::fprintf(stderr, " %s", k.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int pages = std::atoi(argv[2]);
    PdfFile pdf(argv[3]);
    // Reserved before any page, since each page names the tree as its /Parent.
    const int catalog = pdf.reserve(), tree = pdf.reserve();
    if (const BilevelKind* coded = FindCoding(kind)) {
        WriteCodedScans(*coded, pages, pdf, catalog, tree);
        return 0;
    }
    const int fonts = pdf.reserve();
    pdf.object(fonts, "<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
                      "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >>");

    // A few different scans, each page getting its own image object.
    std::vector<std::vector<uint8_t>> scans;
    const int components = kind == "colour" ? 3 : 1;
    // Text pages need no scans; the empty list does no harm later, as only the image branch
    // indexes it.
    for (unsigned v = 0; kind != "text" && v < 4; ++v) {
        const auto picture =
            ScanPicture(kLetterWidth, kLetterHeight, components, v + 1, kind == "bilevel");
        scans.push_back(kind == "bilevel" ? GroupFour(picture) : Jpeg(picture, components));
    }

    std::string kids;
    for (int i = 0; i < pages; ++i) {
        const int page = pdf.reserve(), contents = pdf.reserve();
        std::string resources = "<< /Font " + std::to_string(fonts) + " 0 R";
        std::string content;
        if (kind == "text") {
            content = TextPage(unsigned(i));
        } else {
            const int image = pdf.reserve();
            const auto& data = scans[size_t(i) % scans.size()];
            // Has to agree with kLetterWidth and kLetterHeight, at which the scans were coded.
            std::string dict = "/Type /XObject /Subtype /Image /Width 2550 /Height 3300 ";
            if (kind == "bilevel")
                dict += "/BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /CCITTFaxDecode "
                        "/DecodeParms << /K -1 /Columns 2550 /Rows 3300 >>";
            else
                dict += std::string("/BitsPerComponent 8 /ColorSpace ") +
                        (components == 3 ? "/DeviceRGB" : "/DeviceGray") + " /Filter /DCTDecode";
            pdf.stream(image, dict, data.data(), data.size());
            resources += " /XObject << /Im " + std::to_string(image) + " 0 R >>";
            content = "q 612 0 0 792 0 0 cm /Im Do Q\n";
        }
        pdf.stream(contents, "", content.data(), content.size());
        pdf.object(page, "<< /Type /Page /Parent " + std::to_string(tree) +
                             " 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                             " >> /Contents " + std::to_string(contents) + " 0 R >>");
        kids += std::to_string(page) + " 0 R ";
    }
    pdf.object(tree,
               "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    pdf.object(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    pdf.finish(catalog);
    return 0;
}
