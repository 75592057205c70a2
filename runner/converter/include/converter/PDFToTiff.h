#pragma once
// TPDFToTiff turns one PDF into a multi-page TIFF for the OCR program and a
// small document-information file, and tells whether the PDF already carries
// text. One converter per file, used in this order: construct,
// PDFRenderFromFile once, RemoveBlankPages (when wanted), SaveTiff,
// SaveDocInfo, destroy. Not thread-safe; several converters may run at once.
//
// Pages are rendered at 300 pixels per inch on several threads. A page whose
// images are all of 1 bit per pixel becomes a 1-bit page (CCITT Group 4,
// "min is white", or "min is black" where a Group 4 image whose PDF turns
// its samples around is kept as it is); any other page, one without images
// included, a 24-bit RGB page (LZW). With `nativePages` a page that is one
// image keeps it instead (see ConverterOptions), a baseline JPEG as a JPEG
// page of one strip holding the stream. The
// pages are coded as soon as they are rendered and kept in a nameless spill
// file in the cache folder, so memory does not grow with the page count.
//
// Neither the spill file nor the TIFF may leave less free on its volume
// than a reserve of 5 % of the volume, at most 1 GiB; a document that would
// fails with "Not enough room in <folder>: <N> MiB free, <M> MiB must stay
// free".
//
// The TIFF and the document-information file are always created new with
// rights 0600: a file or link already at the name is an error ("Cannot
// create <path>: a file or link of that name exists already") and is left
// as it is.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "converter/ConverterError.h"

class PageStore;

struct ConverterOptions {
    // Render threads; 0 takes one per processor core.
    unsigned threads = 0;
    // Take a page that is only a 1-bit image at the render resolution from
    // the image instead of drawing it (same pixels, much faster); with
    // `nativePages`, any page that is only one image.
    bool takeImagesAsTheyAre = true;
    // The page as the scanner made it: a page that is nothing but one image
    // filling it keeps the image's pixels at the image's own resolution and,
    // where the TIFF allows, its coding (CCITT Group 4 and baseline JPEG
    // streams as they are; Group 3, JBIG2 and other 1-bit codings as Group
    // 4; JPEG 2000 and the rest losslessly as RGB). Every other page is
    // drawn at `resolution`, its pixels covering it exactly. Either way
    // each page's resolution tags make its pixels the page's true size,
    // /UserUnit included, in fractions of a pixel per inch where needed.
    // Off: every page drawn at `resolution`, as OCR programs of old expect.
    bool nativePages = false;
    // A page that takes longer fails the conversion.
    std::chrono::milliseconds pageTimeLimit{std::chrono::minutes(2)};
    // Pixels per inch of the pages (twice the base of 150); lower only in
    // tests and fuzzing, where it saves time.
    double resolution = 300;
    // Folder of the spill file; empty: the cache folder, else the temp folder.
    std::string spillFolder;
    // A PDF with more pages is refused before any page is rendered: its
    // TIFF would be more than the OCR program can take in one go.
    int maxPages = 5000;
    // Asked before each page: true ends the rendering with "Rendering
    // stopped" (the program is being stopped; the document waits).
    std::function<bool()> stopRequested;
};

// What a test or the benchmark may read about a stored page.
struct PageFacts {
    bool bilevel = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t blackPixels = 0;
    double xResolution = 0; // pixels per inch
    double yResolution = 0;
    // Drawn at less than the asked resolution: the page would have had more
    // pixels than a page may have.
    bool resolutionCapped = false;
};

// One bookmark of the PDF, in reading order: its depth (1 for the top
// level, each one at most one deeper than the one before), its title
// (UTF-8) and the page of the PDF it leads to (from 0; -1 for none).
struct OutlineEntry {
    int level = 1;
    std::string title;
    int page = -1;
    bool operator==(const OutlineEntry&) const = default;
};

class TPDFToTiff {
  public:
    TPDFToTiff();
    explicit TPDFToTiff(ConverterOptions options);
    ~TPDFToTiff();
    TPDFToTiff(const TPDFToTiff&) = delete;
    TPDFToTiff& operator=(const TPDFToTiff&) = delete;

    // Renders every page of `Source` into the page store and collects the
    // eight document-information lines and the bookmarks. Sets `hasText` when the average text
    // per page (UTF-16 code units, rounded half to even) is above 500; leaves
    // it alone on failure. Returns true or throws ConverterError: "File is
    // encrypted!", "PDF load Error", "Import Error", "PDF has no pages",
    // "PDF has <N> pages, more than <maxPages>", "Dynamic XFA form, cannot
    // be rendered", "Not enough room in ...", or the PDF library's own
    // message. Pages rendered before a failure stay.
    bool PDFRenderFromFile(const std::string& Source, bool& hasText);
    // Removes the pages whose minority colour, after a threshold to black
    // and white, covers no more than `Tolerance` of the page (0 to 1); 0 or
    // less removes nothing. Throws ConverterError.
    void RemoveBlankPages(double Tolerance);
    // Writes the pages as one multi-page TIFF into a new file; writes
    // nothing when no page is left. Throws ConverterError; a partly written
    // file is removed.
    void SaveTiff(const std::string& NewFileName);
    // Writes the document-information lines (CR LF after each, UTF-8) into a
    // new file and empties them, also when writing fails. Throws
    // ConverterError.
    void SaveDocInfo(const std::string& NewFileName);
    // Writes the bookmarks into a new file (format in OutlineFile.h), each
    // leading to its page among those left: a bookmark to a removed page
    // leads to the next page left, or to the last one when none follows.
    // Writes nothing when the PDF has no bookmarks or no page is left.
    // Throws ConverterError.
    void SaveOutline(const std::string& NewFileName);

    size_t PageCount() const;
    PageFacts Page(size_t index) const;
    const std::vector<std::string>& DocInfo() const { return PDFInfo; }
    const std::vector<OutlineEntry>& Outline() const { return outline_; }

  private:
    ConverterOptions options_;
    std::unique_ptr<PageStore> pages_; // made by PDFRenderFromFile
    std::vector<std::string> PDFInfo;
    std::vector<OutlineEntry> outline_;
    std::vector<int> sourcePages_; // the PDF's page (from 0) of each stored page
};
