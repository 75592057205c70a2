#pragma once
// Recognises the pages of a TIFF in parallel and hands them over in page
// order. Each worker reads its page (reading is serialised: one TIFF
// handle), stores it compactly, takes a machine page slot for the
// recognition only, and leaves its result for the calling thread, which
// alone calls `deliver`. Workers run at most `threads` pages ahead of the
// page being handed over; with one thread everything happens on the
// calling thread.
#include "ocr/PageSlots.h"
#include "ocr/PageStraightener.h"
#include "ocr/PdfWriter.h"
#include "ocr/TiffReader.h"

#include <chrono>
#include <functional>
#include <string>

namespace glyphon {

struct PipelineOptions {
    int threads = 1;
    std::string languageData;
    std::string languages;
    std::chrono::milliseconds pageTimeLimit{0};
    int jpegQuality = 75;
    const PageSlots* slots = nullptr; // none: no machine-wide limit
    std::string pageTrace;            // see Settings::pageTrace
    StraightenOptions straighten;
    // Called once, when the first page gets its slot (at once without
    // slots): from then on the program works rather than waits.
    std::function<void()> workStarted;
};

struct PageOutcome {
    std::string problem; // empty when the page got its text, otherwise why not
    Straightening done;
    // Why the page's orientation was not looked at (no orientation data);
    // the page still gets its text.
    std::string orientationProblem;
};

using PageSink = std::function<void(int index, PdfPage&& page, const PageOutcome& outcome)>;

// Throws InputError when a page cannot be read (the document is then not
// complete, and nothing of it must be written); other failures of a page's
// recognition only leave that page without text.
void runPagePipeline(TiffReader& reader, const PipelineOptions& options, const PageSink& deliver);

} // namespace glyphon
