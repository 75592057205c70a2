#pragma once
// Makes the inputs of the OCR program as the runner's converter would, and
// runs the real Glyphon64 on them.
#include <map>
#include <string>
#include <vector>

struct Pix;

namespace ocrtest {

// A line of text on a test page, in points from the page's top left.
struct TextLine {
    double x = 0, y = 0; // baseline start
    double size = 24;
    std::string text; // PDF string body: ASCII, octal escapes for WinAnsi letters
};

// A filled black rectangle on a test page (a rule, or one side of a box), in
// points from the page's top left.
struct Bar {
    double x = 0, y = 0, width = 0, height = 0;
};

struct TestPage {
    double widthPt = 288, heightPt = 144;
    std::vector<TextLine> lines;
    std::vector<Bar> bars;
};

// Writes a PDF with Helvetica text and black bars; the pages as given.
void writeTextPdf(const std::string& path, const std::vector<TestPage>& pages);

// RgbLzwHighlighted: dark blue ink, the page's last text line marked with a
// yellow highlighter (upright pages only).
enum class PageForm { G4MinIsWhite, G4MinIsBlack, RgbLzwGray, RgbLzwColour, RgbLzwHighlighted };

struct TiffPage {
    TestPage content;
    PageForm form = PageForm::G4MinIsWhite;
    bool resolutionTags = true;
    int dpi = 300;
    // As a scanner fed it: turned clockwise by quarter turns, then skewed
    // clockwise by degrees (white brought in, the size kept).
    int quarterTurns = 0;
    double skewDegrees = 0;
    // Marked as the converter marks a page it drew (see PageOrigin.h).
    bool drawn = false;
};

// Renders each page with pdftoppm at its resolution and writes them all as
// one multi-page TIFF in the converter's forms. Throws when pdftoppm fails.
void writeTiff(const std::string& path, const std::vector<TiffPage>& pages,
               const std::string& workFolder);

// The document-information file: UTF-8, CR LF after every line.
void writeInfo(const std::string& path, const std::map<std::string, std::string>& values);

struct RunResult {
    int exitStatus = -1;
};

// Copies build/bin/Glyphon64 into `programFolder` (so that a settings file
// can lie beside it), writes `settings` there as Glyphon64.conf when not
// empty, and runs it with `args`, TMPDIR set to `tmpDir` (its cache folder
// holds the page slots). Waits for it.
RunResult runGlyphon(const std::string& programFolder, const std::vector<std::string>& args,
                     const std::string& settings, const std::string& tmpDir);

// Starts it without waiting; returns the process id.
int startGlyphon(const std::string& programFolder, const std::vector<std::string>& args,
                 const std::string& tmpDir);
int waitGlyphon(int pid);
void installGlyphon(const std::string& programFolder, const std::string& settings);

// Runs a command (no shell) and returns its standard output; exit status in
// `status`.
std::string runCommand(const std::vector<std::string>& argv, int* status = nullptr);
bool haveTool(const std::string& name);

struct FoundWord {
    std::string text;
    double xMin, yMin, xMax, yMax; // points, from the top left
    int page;                      // 1-based
};
// Words that pdftotext -bbox finds.
std::vector<FoundWord> extractWords(const std::string& pdf);

std::string readFile(const std::string& path);

} // namespace ocrtest
