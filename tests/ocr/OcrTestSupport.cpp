/*
 * Builds inputs for the OCR program's tests, runs that program as a child process and reads words
 * back out of its PDFs. A page description becomes a small PDF written by hand, pdftoppm renders
 * it, Leptonica turns and skews the image, and libtiff appends it as one directory of a multi-page
 * TIFF. On the program's side the binary is copied into a folder, started with its own TMPDIR, and
 * its wait status is folded into one number. The steps pass their data through files in folders
 * the caller names; apart from the program folder, those must already exist.
 */
#include "OcrTestSupport.h"

#include "PdfObjects.h"
#include "shared/PageOrigin.h"

#include <allheaders.h>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

extern char** environ;

namespace ocrtest {
namespace {

// Two fixed decimals, so 288 becomes "288.00". %f never gives an exponent, a form PDF numbers do
// not allow.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Frees the image on every way out of writeTiff's loop, throws included. It must not be copied, as
// two holders would destroy the same Pix.
struct PixHolder {
    Pix* pix = nullptr;
    ~PixHolder() { pixDestroy(&pix); }
};

// The image's depth must match the form, since pixel values are used raw: 1 bit for the G4 forms,
// 8-bit gray for the RGB ones. Tags are set before the first scanline because libtiff fixes the
// layout when writing begins.
void writeTiffPage(TIFF* tiff, Pix* pix, const TiffPage& page) {
    const int w = pixGetWidth(pix), h = pixGetHeight(pix);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    // Without these tags the page says nothing about its resolution, though it was still rendered
    // at page.dpi.
    if (page.resolutionTags) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(page.dpi));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(page.dpi));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    if (page.drawn)
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, DrawnPageDescription);
    const bool bilevel = page.form == PageForm::G4MinIsWhite || page.form == PageForm::G4MinIsBlack;
    if (bilevel) {
        const bool minIsBlack = page.form == PageForm::G4MinIsBlack;
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                     minIsBlack ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
        // Group 4 codes each row against the one above and starts afresh at every strip, so one
        // strip of h rows keeps the whole page in a single run.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
        // Rounded up to whole bytes: 1200 pixels take 150 bytes, 1201 take 151.
        std::vector<unsigned char> row(static_cast<size_t>((w + 7) / 8));
        for (int y = 0; y < h; ++y) {
            // The buffer serves every row and bits are only OR-ed in, so without this the black of
            // earlier rows would show through.
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < w; ++x) {
                l_uint32 v = 0;
                pixGetPixel(pix, x, y, &v); // 1 = black
                // Under MINISWHITE a black sample is 1, as in Leptonica; under MINISBLACK it is 0,
                // so the value is inverted. Both forms look the same once decoded.
                bool bit = minIsBlack ? v == 0 : v == 1;
                // The leftmost pixel is the highest bit: x = 10 goes to byte 1 with mask 0x80 >> 2
                // = 0x20.
                if (bit)
                    row[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
            TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
        const double pixelsPerPoint = page.dpi / 72.0;
        // The marker's stroke: the last line's height and, roughly, its length.
        double markLeft = 0, markTop = 0, markRight = -1, markBottom = -1;
        // For other forms, or a page without text, right and bottom stay at -1 and no pixel can
        // fall inside the stroke.
        if (page.form == PageForm::RgbLzwHighlighted && !page.content.lines.empty()) {
            const TextLine& line = page.content.lines.back();
            // 0.6 of the size stands for a letter's mean width. At 300 dpi, ten characters of size
            // 24 starting at x = 36, y = 72 give left 33 pt = 137.5 px, right 183 pt = 762.5 px,
            // top 51.6 pt = 215 px and bottom 79.2 pt = 330 px. An octal escape counts as four
            // characters and lengthens the stroke.
            markLeft = (line.x - 3) * pixelsPerPoint;
            markRight = (line.x + 0.6 * line.size * static_cast<double>(line.text.size()) + 3) *
                        pixelsPerPoint;
            markTop = (line.y - 0.85 * line.size) * pixelsPerPoint;
            markBottom = (line.y + 0.3 * line.size) * pixelsPerPoint;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool marker =
                    x >= markLeft && x <= markRight && y >= markTop && y <= markBottom;
                l_uint32 v = 0;
                pixGetPixel(pix, x, y, &v); // 8-bit gray
                unsigned char g = static_cast<unsigned char>(v);
                unsigned char* p = &row[static_cast<size_t>(x) * 3];
                p[0] = g;
                p[1] = g;
                p[2] = g;
                // Colour pages: the text blue on white.
                if (page.form == PageForm::RgbLzwColour)
                    p[2] = 255;
                if (page.form == PageForm::RgbLzwHighlighted) {
                    // Ink laid over the paper or the marker by the rendered coverage.
                    static constexpr int ink[3] = {20, 30, 120};
                    static constexpr int paper[3] = {255, 255, 255};
                    static constexpr int yellow[3] = {250, 235, 60};
                    const int* under = marker ? yellow : paper;
                    // Gray 255 leaves the background, 0 gives pure ink, and edge pixels mix the
                    // two: g = 128 on the marker gives red (250 * 128 + 20 * 127) / 255 = 135. The
                    // weights add up to 255, so the result stays within a byte.
                    for (int c = 0; c < 3; ++c)
                        p[c] =
                            static_cast<unsigned char>((under[c] * g + ink[c] * (255 - g)) / 255);
                }
            }
            TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
        }
    }
    // Ends this page and opens an empty directory, which is why every call sets all its tags anew.
    TIFFWriteDirectory(tiff);
}

} // namespace

// Binary mode keeps CR LF as it is. A file that cannot be opened gives an empty string, just like
// an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeTextPdf(const std::string& path, const std::vector<TestPage>& pages) {
    // References are written out as numbers, so the push order is fixed: catalog 1, page tree 2,
    // font 3, then for page i the page object 4 + 2i and its content 5 + 2i. The second page is
    // thus 6 with content 7. An object added before the pages would shift all of these.
    std::vector<std::string> objects;
    const int n = static_cast<int>(pages.size());
    std::string kids;
    for (int i = 0; i < n; ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    objects.push_back(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < n; ++i) {
        const TestPage& p = pages[static_cast<size_t>(i)];
        std::string content;
        // PDF measures y upwards from the bottom: on a page 144 high, a baseline at 40 is written
        // as 104. The text goes in as it stands, so parentheses and backslashes must already be
        // escaped.
        for (const auto& line : p.lines)
            content += "BT /F1 " + number(line.size) + " Tf " + number(line.x) + " " +
                       number(p.heightPt - line.y) + " Td (" + line.text + ") Tj ET\n";
        // A rectangle starts at its lower left corner, so its height is taken off too: y = 10 and
        // height 2 on a page 144 high give 132.
        for (const auto& bar : p.bars)
            content += number(bar.x) + " " + number(p.heightPt - bar.y - bar.height) + " " +
                       number(bar.width) + " " + number(bar.height) + " re f\n";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(p.widthPt) + " " +
                          number(p.heightPt) +
                          "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        // The length counts the content bytes only, including the line feed that ends each
        // operator.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "endstream");
    }
    std::string out = SerializePdf(objects, 1);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // pdftoppm opens it.
    std::ofstream(path, std::ios::binary) << out;
}

void writeTiff(const std::string& path, const std::vector<TiffPage>& pages,
               const std::string& workFolder) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        throw std::runtime_error("cannot create " + path);
    for (size_t i = 0; i < pages.size(); ++i) {
        const TiffPage& page = pages[i];
        std::string pdf = workFolder + "/render-" + std::to_string(i) + ".pdf";
        std::string prefix = workFolder + "/render-" + std::to_string(i);
        writeTextPdf(pdf, {page.content});
        // Chooses both pdftoppm's mode and the extension read back below, and has to agree with
        // the same test in writeTiffPage, which relies on the resulting depth.
        const bool bilevel =
            page.form == PageForm::G4MinIsWhite || page.form == PageForm::G4MinIsBlack;
        int status = 0;
        // With -singlefile pdftoppm adds no page number, so the output is exactly the prefix plus
        // .pbm or .pgm.
        runCommand({"pdftoppm", "-r", std::to_string(page.dpi), bilevel ? "-mono" : "-gray",
                    "-singlefile", pdf, prefix},
                   &status);
        if (status != 0)
            throw std::runtime_error("pdftoppm failed");
        PixHolder image;
        image.pix = pixRead((prefix + (bilevel ? ".pbm" : ".pgm")).c_str());
        if (!image.pix)
            throw std::runtime_error("cannot read the rendered page");
        // Five turns act as one and four as none. An odd turn swaps width and height, which
        // writeTiffPage reads from the final image.
        if (page.quarterTurns % 4 != 0) {
            Pix* turned = pixRotateOrth(image.pix, page.quarterTurns % 4);
            pixDestroy(&image.pix);
            image.pix = turned;
        }
        // Skewing comes after turning, so the angle applies to the page as it finally lies.
        // pixRotate wants radians: 2 degrees pass as about 0.035.
        if (page.skewDegrees != 0) {
            Pix* skewed = pixRotate(image.pix, static_cast<float>(page.skewDegrees * M_PI / 180),
                                    L_ROTATE_SHEAR, L_BRING_IN_WHITE, 0, 0);
            pixDestroy(&image.pix);
            image.pix = skewed;
        }
        writeTiffPage(tiff, image.pix, page);
    }
    TIFFClose(tiff);
}

// All eight keys are written in this order, absent ones with an empty value. Only Producer has a
// default, and an entry given as empty stays empty. Keys outside the list are dropped.
void writeInfo(const std::string& path, const std::map<std::string, std::string>& values) {
    std::string text;
    for (const char* key : {"Producer", "Title", "Company", "CreationDate", "Creator", "Author",
                            "Subject", "Keywords"}) {
        auto it = values.find(key);
        std::string value = it != values.end()               ? it->second
                            : std::string(key) == "Producer" ? "Vellmark Scandor Pro"
                                                             : "";
        text += std::string(key) + "=" + value + "\r\n";
    }
    std::ofstream(path, std::ios::binary) << text;
}

// argv needs at least the program name, which is looked up in PATH. The status is -1 when the
// program could not be started or was ended by a signal; neither case throws. Standard error is
// discarded.
std::string runCommand(const std::vector<std::string>& argv, int* status) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // These pointers borrow the strings in argv, which outlive the spawn call.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's write end must go before reading starts: while it is open, read would never
    // report the end and the loop would hang.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[65536];
        ssize_t n;
        // The pipe is drained before waitpid, because a child blocked on a full pipe would never
        // exit.
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int ws = 0;
    if (rc == 0)
        ::waitpid(pid, &ws, 0);
    if (status)
        *status = rc != 0 ? -1 : WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return out;
}

// Looks in three fixed folders, not in PATH as runCommand does, so a tool installed elsewhere
// counts as absent.
bool haveTool(const std::string& name) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (::access((std::string(dir) + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Can be repeated on the same folder, as the binary is overwritten. Empty settings write nothing,
// so a Glyphon64.conf from an earlier call stays in force.
void installGlyphon(const std::string& programFolder, const std::string& settings) {
    namespace fs = std::filesystem;
    fs::create_directories(programFolder);
    fs::copy_file(GLYPHON64_PATH, programFolder + "/Glyphon64",
                  fs::copy_options::overwrite_existing);
    if (!settings.empty())
        std::ofstream(programFolder + "/Glyphon64.conf") << settings;
}

// The caller has to pass the returned id to waitGlyphon once, or the ended child remains as a
// zombie.
int startGlyphon(const std::string& programFolder, const std::vector<std::string>& args,
                 const std::string& tmpDir) {
    std::vector<std::string> env;
    // An inherited TMPDIR is dropped, since with two entries the program would usually find the
    // first one.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0)
            env.emplace_back(*e);
    env.push_back("TMPDIR=" + tmpDir);
    // Pointers are taken only once env is full; a later push_back could move the strings and leave
    // them dangling.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string program = programFolder + "/Glyphon64";
    std::vector<char*> argv{program.data()};
    // argv needs writable characters and args is const, hence the copies.
    std::vector<std::string> copies(args);
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // As the runner starts it: no console.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

// A signal gives 128 plus its number, as a shell reports it: a segmentation fault, signal 11,
// returns 139.
int waitGlyphon(int pid) {
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

RunResult runGlyphon(const std::string& programFolder, const std::vector<std::string>& args,
                     const std::string& settings, const std::string& tmpDir) {
    installGlyphon(programFolder, settings);
    return {waitGlyphon(startGlyphon(programFolder, args, tmpDir))};
}

// The text stays as it stands in the markup, so an ampersand reads "&amp;". If pdftotext fails and
// prints nothing, the result is empty.
std::vector<FoundWord> extractWords(const std::string& pdf) {
    std::string html = runCommand({"pdftotext", "-bbox", pdf, "-"});
    std::vector<FoundWord> words;
    int page = 0;
    size_t pos = 0;
    while (pos < html.size()) {
        size_t pageTag = html.find("<page ", pos);
        size_t wordTag = html.find("<word ", pos);
        if (wordTag == std::string::npos)
            break;
        // Whichever tag comes first decides. Pages without words still raise the count, so a word
        // after an empty page 2 gets page 3. Moving on by 6 passes "<page " so that it is not
        // found again.
        if (pageTag != std::string::npos && pageTag < wordTag) {
            ++page;
            pos = pageTag + 6;
            continue;
        }
        // Zeroed first, so coordinates that sscanf cannot match read as 0.
        FoundWord w{};
        w.page = page;
        std::sscanf(html.c_str() + wordTag,
                    "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &w.xMin, &w.yMin,
                    &w.xMax, &w.yMax);
        size_t start = html.find('>', wordTag) + 1;
        // If the closing tag is missing, end is npos: the rest becomes the text and the loop
        // stops.
        size_t end = html.find("</word>", start);
        w.text = html.substr(start, end - start);
        words.push_back(w);
        pos = end;
    }
    return words;
}

} // namespace ocrtest
