// Benchmark documents with known text, and the character error rate of a
// text against them.
//
//   scan_maker make <folder> <pages> [bw|gray|turned|colour]
//     For each kind (bw: 1-bit, gray: 8-bit, turned: 1-bit pages fed
//     sideways, upside down and a few degrees askew, colour: blue and red
//     ink on tinted paper with a highlighted passage; only the one named,
//     if any) writes into <folder>:
//       <kind>.pdf   a scanned-like PDF: one 300 DPI page image per page
//                    (CCITT G4 or JPEG), no text; what a scanner delivers
//       <kind>.tif   the same pixels as the runner's converter hands them
//                    to the OCR program (1-bit G4, or 24-bit RGB LZW)
//       <kind>.DAT   a document-information file
//       <kind>.txt   the known text, pages separated by form feeds
//   scan_maker pages <tif> <folder>
//     Writes each page of the TIFF as <folder>/page-NNN.tif (1-bit G4 or
//     RGB LZW) and their names, one a line, to <folder>/pages.txt: the
//     input of the text engine's own program.
//   scan_maker cer <known.txt> <found.txt>
//     Prints "<errors> <characters>": the edit distance between the two
//     texts, page by page, with all white space folded to single blanks.
#include "../../tests/support/EditDistance.h"
#include "../../tests/support/PdfObjects.h"
#include <allheaders.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// German and English words, some with the letters that need deu.
const char* const kWords[] = {
    "Rechnung", "Lieferung", "Betrag",    "Kunde",      "Vertrag",  "Straße",      "Größe",
    "Prüfung",  "Übersicht", "Zahlung",   "Bestellung", "Datum",    "Menge",       "Preis",
    "Steuer",   "Bericht",   "Abteilung", "Gebäude",    "müssen",   "schließlich", "während",
    "für",      "über",      "und",       "der",        "die",      "das",         "mit",
    "nach",     "invoice",   "delivery",  "amount",     "customer", "contract",    "street",
    "payment",  "order",     "date",      "quantity",   "price",    "report",      "department",
    "building", "the",       "and",       "with",       "after",    "before",      "account",
    "balance",  "office",    "meeting",   "project",    "summary",  "number",      "total",
    "service",  "2025",      "1.250,00",  "EUR",        "Nr.",      "14:30",       "19%",
    "Seite",    "page",      "(Anlage)",  "Herr",       "Frau",
};

std::string latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == 0xC3 && i + 1 < utf8.size())
            out += static_cast<char>(0xC0 + (static_cast<unsigned char>(utf8[++i]) - 0x80));
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string pdfString(const std::string& utf8) {
    std::string out;
    for (unsigned char c : latin1(utf8)) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x80) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Lines of one page of known text.
std::vector<std::string> pageLines(std::mt19937& random, int lines, int width) {
    std::vector<std::string> out;
    std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
    for (int l = 0; l < lines; ++l) {
        std::string line;
        for (;;) {
            std::string word = kWords[pick(random)];
            if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(width))
                break;
            line += (line.empty() ? "" : " ") + word;
        }
        out.push_back(line);
    }
    return out;
}

void writeTextPdf(const std::string& path, const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::string> objects;
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(pages.size()) + " >>");
    objects.push_back(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string content = "BT /F1 11 Tf 14 TL 60 780 Td\n";
        for (const auto& line : pages[i]) {
            content += '(';
            content += pdfString(line);
            content += ") Tj T*\n";
        }
        content += "ET\n";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << "
            "/F1 3 0 R >> >> /Contents " +
            std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "endstream");
    }
    std::string out = SerializePdf(objects, 1);
    std::ofstream(path, std::ios::binary) << out;
}

void run(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + argv[0]);
}

// A scanner's page: slightly turned (by `skewDegrees` more when asked),
// noisy, the ink not quite black.
Pix* scanLike(Pix* rendered, std::mt19937& random, bool bilevel, float skewDegrees = 0) {
    std::uniform_real_distribution<float> angle(-0.006f, 0.006f); // about 0.35 degrees
    const float skew = skewDegrees * 3.14159265f / 180;
    Pix* turned =
        pixRotate(rendered, skew + angle(random), L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0);
    Pix* noisy = pixAddGaussianNoise(turned, bilevel ? 24.0f : 12.0f);
    pixDestroy(&turned);
    if (!bilevel) {
        // Toner and lamp: black comes out as a dark gray.
        Pix* paper = pixGammaTRC(nullptr, noisy, 1.0f, -40, 255);
        pixDestroy(&noisy);
        return paper;
    }
    Pix* bw = pixThresholdToBinary(noisy, 140);
    pixDestroy(&noisy);
    return bw;
}

// Office colour: dark blue ink with every fifth line in red, on slightly
// yellowed paper, and a passage marked with a yellow highlighter. `gray`
// is the noisy gray scan the colours are laid on (0 ink, 255 paper).
Pix* coloured(Pix* gray) {
    const int w = pixGetWidth(gray), h = pixGetHeight(gray);
    Pix* out = pixCreate(w, h, 32);
    pixCopyResolution(out, gray);
    for (int y = 0; y < h; ++y) {
        // The known text's lines: the first baseline 62 points from the
        // top, 14 points apart; a line's band from 11 points above its
        // baseline.
        const double points = 842.0 * y / h - (62 - 11);
        const int line = points < 0 ? -1 : static_cast<int>(points / 14);
        const bool red = line % 5 == 4;
        const bool marked = line >= 10 && line <= 12;
        const int paper[3] = {marked ? 250 : 247, marked ? 238 : 243, marked ? 120 : 228};
        const int ink[3] = {red ? 170 : 20, red ? 30 : 40, red ? 30 : 110};
        for (int x = 0; x < w; ++x) {
            l_uint32 v = 0;
            pixGetPixel(gray, x, y, &v);
            int rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] =
                    (ink[c] * (255 - static_cast<int>(v)) + paper[c] * static_cast<int>(v)) / 255;
            l_uint32 pixel = 0;
            composeRGBPixel(rgb[0], rgb[1], rgb[2], &pixel);
            pixSetPixel(out, x, y, pixel);
        }
    }
    return out;
}

void writeTiffPage(TIFF* tiff, Pix* pix) {
    const int w = pixGetWidth(pix), h = pixGetHeight(pix);
    const bool bilevel = pixGetDepth(pix) == 1;
    const bool colour = pixGetDepth(pix) == 32;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : 3);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, bilevel ? h : 16);
    std::vector<unsigned char> row(static_cast<size_t>(bilevel ? (w + 7) / 8 : w * 3));
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < h; ++y) {
        l_uint32* line = data + static_cast<size_t>(y) * wpl;
        if (bilevel) {
            for (int x = 0; x < (w + 7) / 8; ++x)
                row[static_cast<size_t>(x)] = static_cast<unsigned char>(GET_DATA_BYTE(line, x));
        } else if (colour) {
            for (int x = 0; x < w; ++x) {
                l_int32 r = 0, g = 0, b = 0;
                extractRGBValues(line[x], &r, &g, &b);
                row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(r);
                row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(g);
                row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(b);
            }
        } else {
            for (int x = 0; x < w; ++x)
                std::fill_n(row.begin() + x * 3, 3,
                            static_cast<unsigned char>(GET_DATA_BYTE(line, x)));
        }
        TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFWriteDirectory(tiff);
}

int make(const std::string& folder, int pageCount, const std::string& onlyKind) {
    std::mt19937 random(20250301);
    std::vector<std::vector<std::string>> pages;
    for (int p = 0; p < pageCount; ++p)
        pages.push_back(pageLines(random, 48, 80));
    const std::string textPdf = folder + "/known.pdf";
    writeTextPdf(textPdf, pages);

    std::string known;
    for (const auto& page : pages) {
        for (const auto& line : page)
            known += line + "\n";
        known += "\f";
    }
    for (const std::string kind : {"bw", "gray", "turned", "colour"}) {
        if (!onlyKind.empty() && kind != onlyKind)
            continue;
        std::ofstream(folder + "/" + kind + ".txt", std::ios::binary) << known;
        std::ofstream(folder + "/" + kind + ".DAT", std::ios::binary)
            << "Producer=Vellmark Scandor Pro\r\nTitle=Benchmark " << kind
            << "\r\nCompany=\r\nCreationDate=D:20250301120000+01'00'\r\nCreator=scan_maker\r\n"
               "Author=\r\nSubject=\r\nKeywords=\r\n";
        const bool bilevel = kind == "bw" || kind == "turned";
        const bool turnedPages = kind == "turned";
        TIFF* tiff = TIFFOpen((folder + "/" + kind + ".tif").c_str(), "w");
        Pixa* pixa = pixaCreate(pageCount);
        for (int p = 1; p <= pageCount; ++p) {
            const std::string prefix = folder + "/render";
            run({"pdftoppm", "-r", "300", "-gray", "-f", std::to_string(p), "-l", std::to_string(p),
                 "-singlefile", textPdf, prefix});
            Pix* rendered = pixRead((prefix + ".pgm").c_str());
            // Every quarter turn in turn, each page askew by a few degrees
            // either way.
            const float skews[] = {2.5f, -3.0f, 1.5f, -4.0f, 3.5f};
            Pix* scan = scanLike(rendered, random, bilevel, turnedPages ? skews[p % 5] : 0);
            if (kind == "colour") {
                Pix* inked = coloured(scan);
                pixDestroy(&scan);
                scan = inked;
            }
            if (turnedPages && p % 4 != 0) {
                Pix* sideways = pixRotateOrth(scan, p % 4);
                pixDestroy(&scan);
                scan = sideways;
            }
            pixSetResolution(scan, 300, 300);
            writeTiffPage(tiff, scan);
            pixaAddPix(pixa, scan, L_INSERT);
            pixDestroy(&rendered);
            std::remove((prefix + ".pgm").c_str());
        }
        TIFFClose(tiff);
        if (pixaConvertToPdf(pixa, 300, 1.0f, bilevel ? L_G4_ENCODE : L_JPEG_ENCODE, 75, nullptr,
                             (folder + "/" + kind + ".pdf").c_str()) != 0)
            throw std::runtime_error("cannot write the scanned PDF");
        pixaDestroy(&pixa);
    }
    std::remove(textPdf.c_str());
    return 0;
}

int splitPages(const std::string& tiffPath, const std::string& folder) {
    std::ofstream list(folder + "/pages.txt", std::ios::binary);
    FILE* in = std::fopen(tiffPath.c_str(), "rb");
    if (!in)
        throw std::runtime_error("cannot open " + tiffPath);
    l_int32 count = 0;
    tiffGetCount(in, &count);
    std::fclose(in);
    for (int i = 0; i < count; ++i) {
        Pix* page = pixReadTiff(tiffPath.c_str(), i);
        if (!page)
            throw std::runtime_error("cannot read page " + std::to_string(i + 1));
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.tif", i + 1);
        const std::string path = folder + "/" + name;
        if (pixWriteTiff(path.c_str(), page, pixGetDepth(page) == 1 ? IFF_TIFF_G4 : IFF_TIFF_LZW,
                         "w") != 0)
            throw std::runtime_error("cannot write " + path);
        pixDestroy(&page);
        list << path << "\n";
    }
    return 0;
}

// Pages of a text, each with its white space folded.
std::vector<std::u32string> foldedPages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    std::vector<std::u32string> pages;
    std::u32string page;
    bool blank = false;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        if (extra)
            cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        if (cp == '\f') {
            while (!page.empty() && page.back() == ' ')
                page.pop_back();
            pages.push_back(page);
            page.clear();
            blank = false;
        } else if (cp == ' ' || cp == '\n' || cp == '\r' || cp == '\t') {
            blank = !page.empty();
        } else {
            if (blank)
                page += U' ';
            blank = false;
            page += cp;
        }
    }
    if (!page.empty())
        pages.push_back(page);
    return pages;
}

int cer(const std::string& knownPath, const std::string& foundPath) {
    auto known = foldedPages(knownPath);
    auto found = foldedPages(foundPath);
    size_t errors = 0, characters = 0;
    for (size_t p = 0; p < known.size(); ++p) {
        std::u32string other = p < found.size() ? found[p] : U"";
        errors += EditDistance(known[p], other);
        characters += known[p].size();
    }
    std::cout << errors << " " << characters << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    setMsgSeverity(L_SEVERITY_NONE);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if ((args.size() == 3 || args.size() == 4) && args[0] == "make")
            return make(args[1], std::stoi(args[2]), args.size() == 4 ? args[3] : "");
        if (args.size() == 3 && args[0] == "cer")
            return cer(args[1], args[2]);
        if (args.size() == 3 && args[0] == "pages")
            return splitPages(args[1], args[2]);
    } catch (const std::exception& e) {
        std::cerr << "scan_maker: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: scan_maker make <folder> <pages> [bw|gray|turned|colour] | scan_maker cer "
                 "<known.txt> <found.txt> | scan_maker pages <tif> <folder>\n";
    return 2;
}
