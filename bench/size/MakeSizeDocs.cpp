// The size benchmark's documents, made from one page of known text:
//   scan200.pdf   colour JPEG pages at 200 dpi (an office scanner's)
//   g4-300.pdf    1-bit CCITT Group 4 pages at 300 dpi
//   g4-600.pdf    1-bit CCITT Group 4 pages at 600 dpi
//   photo96.pdf   one 96 dpi colour photograph (JPEG)
//   vector.pdf    pages of vector text under a coloured bar (a born-digital letter)
//   letter.pdf    the same pages in black only
//   known.txt     the text of those pages, pages separated by form feeds
// Scanned pages are the text page drawn by pdftoppm, which must be installed.
// Usage: size_bench_docs <folder> [pages]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "JpegSamples.h"
#include "PdfBuilder.h"
#include "runner/converter/FaxEncoder.h"

namespace {

// In points of 1/72 inch, the unit of PDF page space; Scan turns them into pixels as points * dpi
// / 72.
constexpr double kWidth = 595.28, kHeight = 841.89; // A4

// The lines go unescaped into PDF string literals, so they must hold no unbalanced parenthesis and
// no backslash. They are plain ASCII, which spares the font an encoding entry.
const char* const kText[] = {
    "Sehr geehrte Damen und Herren,",
    "wir bestaetigen Ihnen hiermit den Eingang Ihrer Bestellung vom 12. Maerz.",
    "Die Lieferung erfolgt innerhalb von vierzehn Tagen an die angegebene Adresse.",
    "Please find enclosed the invoice for the goods delivered last week.",
    "Payment is due within thirty days of the invoice date without deduction.",
    "Mit freundlichen Gruessen, Ihre Buchhaltung",
};

// Must list the same lines in the same order as TextContent draws them: six rounds of kText and
// the page number, 37 lines in all. A change to one of the two needs the same change in the other.
std::string KnownText(int page) {
    std::string text;
    for (int repeat = 0; repeat < 6; ++repeat)
        for (const char* line : kText)
            text += std::string(line) + "\n";
    return text + "Seite " + std::to_string(page + 1) + "\n";
}

// The text starts at y = 700, below the bar, which covers 760 to 790. With 16 points from line to
// line, the 37th baseline lies at 700 - 36 * 16 = 124, still on the page; more rounds or a wider
// spacing soon run off its lower edge.
std::string TextContent(int page, bool colourBar = true) {
    std::ostringstream out;
    if (colourBar)
        out << "0.1 0.2 0.6 rg 60 760 200 30 re f ";
    // `0 g` sets the fill back to black; without it the text would take the blue of the bar.
    out << "0 g BT /F1 11 Tf 60 700 Td 16 TL\n";
    for (int repeat = 0; repeat < 6; ++repeat)
        for (const char* line : kText)
            out << "(" << line << ") Tj T*\n";
    out << "(Seite " << page + 1 << ") Tj ET";
    return out.str();
}

// A complete resource dictionary, given to each text page. Helvetica is one of the standard PDF
// fonts, so no font file is embedded to add to the size of the documents.
const std::string kFont =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// A failed open leaves the stream in its failed state, so the one test after the write reports
// that case as well.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return bytes.str();
}

// The command goes through the shell, so paths need quoting by the caller. Any result but 0
// throws, which stops the run before a missing or stale image is read.
void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// An image is drawn into a unit square; the matrix stretches it to the whole page, whatever its
// pixel size. That is why 200, 300 and 600 dpi scans share this content.
std::string Fill() {
    return "q " + std::to_string(kWidth) + " 0 0 " + std::to_string(kHeight) + " 0 0 cm /Im0 Do Q";
}

// The image object is added first, because the page's resources refer to it by its number.
void AddImagePage(PdfBuilder& pdf, const std::string& entries, const std::string& data) {
    const int image = pdf.addStream(entries, data);
    pdf.addPage(kWidth, kHeight, Fill(),
                "<< /XObject << /Im0 " + PdfBuilder::ref(image) + " >> >>");
}

// The text page drawn at `dpi`: a JPEG file, or a PBM whose bits are
// returned with its size.
std::string Scan(const std::string& folder, const std::string& vectorPdf, int page, int dpi,
                 bool jpeg, int& width, int& height) {
    // Each call uses the same file name again, so the result is read back before the next page is
    // drawn.
    const std::string prefix = folder + "/scan";
    // pdftoppm counts pages from 1, `page` from 0. With -singlefile it adds no page number to the
    // name, only the extension that is read below.
    Run("pdftoppm -f " + std::to_string(page + 1) + " -l " + std::to_string(page + 1) + " -r " +
        std::to_string(dpi) + (jpeg ? " -jpeg" : " -mono") + " -singlefile '" + vectorPdf + "' '" +
        prefix + "'");
    const std::string file = ReadFile(prefix + (jpeg ? ".jpg" : ".pbm"));
    if (jpeg) {
        // The size is worked out from the page instead of read from the JPEG: at 200 dpi, 595.28 *
        // 200 / 72 = 1653.6 gives 1654, and the height 2339.
        width = static_cast<int>(std::lround(kWidth * dpi / 72));
        height = static_cast<int>(std::lround(kHeight * dpi / 72));
        return file;
    }
    // A binary PBM has a short text header, then exactly one white-space byte, then the bits.
    // After the height is read the position is on that byte, so + 1 reaches the first row;
    // skipping more white space could swallow image data.
    std::istringstream header(file);
    std::string magic;
    header >> magic >> width >> height;
    return file.substr(static_cast<size_t>(header.tellg()) + 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [pages]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int pages = argc > 2 ? std::atoi(argv[2]) : 3;
    try {
        PdfBuilder vector, letter;
        std::string known;
        for (int page = 0; page < pages; ++page) {
            vector.addPage(kWidth, kHeight, TextContent(page), kFont);
            letter.addPage(kWidth, kHeight, TextContent(page, false), kFont);
            // The form feed goes before each page but the first, so it separates pages and none
            // follows the last.
            known += (page ? "\f" : "") + KnownText(page);
        }
        WriteFile(folder + "/known.txt", known);
        const std::string vectorPdf = folder + "/vector.pdf";
        // vector.pdf has to be on disk before the first Scan, since pdftoppm draws all the scanned
        // pages from it.
        WriteFile(vectorPdf, vector.finish());
        WriteFile(folder + "/letter.pdf", letter.finish());

        PdfBuilder scan200;
        for (int page = 0; page < pages; ++page) {
            int w = 0, h = 0;
            const std::string jpeg = Scan(folder, vectorPdf, page, 200, true, w, h);
            // The JPEG file goes in unchanged as the image stream; DCTDecode takes a whole JPEG,
            // so nothing is compressed a second time.
            AddImagePage(scan200,
                         PdfBuilder::imageDict(w, h, 8, "/DeviceRGB") + " /Filter /DCTDecode",
                         jpeg);
        }
        WriteFile(folder + "/scan200.pdf", scan200.finish());

        for (int dpi : {300, 600}) {
            PdfBuilder g4;
            for (int page = 0; page < pages; ++page) {
                int w = 0, h = 0;
                const std::string bits = Scan(folder, vectorPdf, page, dpi, false, w, h);
                std::vector<uint8_t> coded;
                // PBM rows are padded to whole bytes, hence the row length (w + 7) / 8: 2481
                // pixels take 311 bytes.
                EncodeFax(reinterpret_cast<const uint8_t*>(bits.data()),
                          (static_cast<size_t>(w) + 7) / 8, w, h, FaxCoding{}, coded);
                // K -1 names Group 4 coding. Columns must be the coded width, as a decoder assumes
                // 1728 without it and would lose the rows.
                AddImagePage(g4,
                             PdfBuilder::imageDict(w, h, 1, "/DeviceGray") +
                                 " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " +
                                 std::to_string(w) + " /Rows " + std::to_string(h) + " >>",
                             std::string(coded.begin(), coded.end()));
            }
            WriteFile(folder + "/g4-" + std::to_string(dpi) + ".pdf", g4.finish());
        }

        // A photograph of 794 x 1123 pixels: A4 at 96 dpi.
        const int w = 794, h = 1123;
        // Three interleaved bytes per pixel. The waves swing by at most 100 around 128, so values
        // stay within 28 to 228 and the cast to a byte can't wrap. Each channel has its own
        // wavelengths (divisors 30, 40, 50 across and 45, 38, 31 down), which makes the picture
        // coloured instead of gray.
        std::vector<uint8_t> photo(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    photo[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(
                        128 + 100 * std::sin(x / (30.0 + 10 * c)) * std::cos(y / (45.0 - 7 * c)));
        PdfBuilder photo96;
        AddImagePage(photo96, PdfBuilder::imageDict(w, h, 8, "/DeviceRGB") + " /Filter /DCTDecode",
                     EncodeJpeg(photo, w, h, JpegForm{3, false, 85}));
        WriteFile(folder + "/photo96.pdf", photo96.finish());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
