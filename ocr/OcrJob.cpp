#include "ocr/OcrJob.h"

#include "ocr/AscenderOrientation.h"
#include "ocr/DocumentInfo.h"
#include "ocr/DurableOutput.h"
#include "ocr/Errors.h"
#include "ocr/Outline.h"
#include "ocr/PagePipeline.h"
#include "ocr/PageSlots.h"
#include "ocr/PdfAWriter.h"
#include "ocr/TiffReader.h"
#include "platform/FileSystem.h"
#include "shared/OcrProof.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <locale>
#include <memory>
#include <optional>
#include <sstream>

namespace glyphon {
namespace {

std::unique_ptr<PdfWriter> makeWriter(const Arguments& args, const Settings& settings) {
    const std::string font = settings.languageData + "/pdf.ttf";
    if (args.pdfa)
        return std::make_unique<PdfAWriter>(font, settings.colorProfile);
    return std::make_unique<PdfWriter>(font);
}

std::string degreesText(double degrees) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(1);
    out << degrees << "\u00B0";
    return out.str();
}

// The bookmarks the runner left beside the Info file, if any. They are a
// help, not the document: what cannot be read is left out with a line.
std::vector<OutlineItem> readBookmarks(const std::string& path, OcrLog& log) {
    OutlineFile file = readOutlineFile(path);
    if (!file.problem.empty()) {
        log.write("the bookmarks " + shownName(path) + " cannot be read (" + file.problem +
                  "); the PDF gets none");
        return {};
    }
    if (file.outline.damagedLines > 0)
        log.write("the bookmarks " + shownName(path) + " are damaged; lines left out or mended: " +
                  std::to_string(file.outline.damagedLines) +
                  " (the first: " + file.outline.firstDamage + ")");
    return std::move(file.outline.items);
}

} // namespace

std::string describeTurnedPages(const std::vector<TurnedPage>& turned) {
    std::string upright, straightened;
    for (const TurnedPage& t : turned) {
        const std::string page = "page " + std::to_string(t.page) + " by ";
        if (t.quarterTurns != 0)
            upright += (upright.empty() ? "" : ", ") + page + std::to_string(t.quarterTurns * 90) +
                       "\u00B0";
        if (t.skewDegrees != 0)
            straightened += (straightened.empty() ? "" : ", ") + page + degreesText(t.skewDegrees);
    }
    std::string text;
    if (!upright.empty())
        text = "turned upright (clockwise): " + upright;
    if (!straightened.empty())
        text += (text.empty() ? "" : "; ") + std::string("straightened: ") + straightened;
    return text;
}

JobResult runOcrJob(const Arguments& args, const Settings& settings, const std::string& slotFolder,
                    OcrLog& log) {
    JobResult result;
    // Started again after it was killed once its PDF had taken its name: the
    // proof names that very file, and a second run would only put a copy of
    // the document beside it.
    if (OcrProofHolds(args.info, args.dest)) {
        log.write(shownName(args.dest) + " was written by an earlier run of this job");
        for (const std::string& cacheFile : {args.source, args.info, OcrOutlinePath(args.info)})
            platform::removeFile(cacheFile);
        return result;
    }
    DocumentInfo info;
    try {
        info = readDocumentInfo(args.info);
    } catch (const InputError& e) {
        // The pages matter more than their title: go on without it.
        log.write(std::string(e.what()) + "; the PDF gets no document information");
        result.infoUnreadable = true;
    }
    std::vector<OutlineItem> bookmarks = readBookmarks(OcrOutlinePath(args.info), log);

    TiffReader reader(args.source);
    // Made before the long recognition, so that a Dest folder that cannot
    // be written fails at once.
    DurableOutput output(args.dest);
    std::unique_ptr<PdfWriter> writer = makeWriter(args, settings);
    // Pages go to the file as they are delivered: memory holds a few pages,
    // not the document.
    writer->begin(info, output.file());

    std::optional<PageSlots> slots;
    if (!slotFolder.empty())
        slots.emplace(slotFolder, settings.pagesAtOnce);
    PipelineOptions options;
    options.threads = settings.pagesAtOnce;
    options.languageData = settings.languageData;
    options.languages = settings.languages;
    options.pageTimeLimit = settings.pageTimeLimit;
    options.jpegQuality = settings.jpegQuality;
    options.slots = slots ? &*slots : nullptr;
    options.pageTrace = settings.pageTrace;
    // Beside the Info file, in the runner's cache, as the proof is.
    options.workStarted = [&args] { MarkOcrStarted(args.info); };
    options.straighten.orientation = settings.turnUpright;
    options.straighten.minOrientationConfidence = settings.orientationConfidence;
    options.straighten.deskew = settings.deskew;
    options.straighten.ascenderTest = ascenderTestFits(settings.languages);

    // Runs of pages with the same problem (a missing language fails every
    // page alike) get one line.
    std::string runProblem;
    int runStart = 0, runEnd = 0;
    auto flushRun = [&] {
        if (runProblem.empty())
            return;
        std::string pages =
            runStart == runEnd ? "page " + std::to_string(runStart)
                               : "pages " + std::to_string(runStart) + "-" + std::to_string(runEnd);
        log.write(pages + ": " + runProblem + "; without text");
        runProblem.clear();
    };
    std::string orientationProblem;
    runPagePipeline(reader, options, [&](int index, PdfPage&& page, const PageOutcome& outcome) {
        const std::string& problem = outcome.problem;
        if (!outcome.orientationProblem.empty() && orientationProblem.empty()) {
            orientationProblem = outcome.orientationProblem;
            log.write(orientationProblem + "; pages kept as they were turned");
        }
        if (outcome.done.quarterTurns != 0 || outcome.done.skewDegrees != 0)
            result.turned.push_back(
                {index + 1, outcome.done.quarterTurns, outcome.done.skewDegrees});
        if (problem != runProblem || index + 1 != runEnd + 1)
            flushRun();
        if (!problem.empty()) {
            ++result.pagesWithoutText;
            if (runProblem.empty())
                runStart = index + 1;
            runProblem = problem;
            runEnd = index + 1;
        }
        writer->addPage(page);
    });
    flushRun();
    result.pages = writer->pageCount();

    const auto pastTheEnd =
        std::count_if(bookmarks.begin(), bookmarks.end(),
                      [&](const OutlineItem& b) { return b.page > result.pages; });
    if (pastTheEnd > 0)
        log.write(std::to_string(pastTheEnd) +
                  " bookmarks lead past the last page; they are kept without a target");
    writer->setOutline(std::move(bookmarks));
    writer->end();
    // The runner counts the job done only by this proof of the very file
    // written. It is recorded before the file takes its name: a PDF named
    // without it would be made a second time beside itself, while a proof
    // without the PDF proves nothing and the document is just made again.
    output.finish();
    if (!WriteOcrProof(args.info, output.temporaryPath()))
        throw OutputError("cannot record in the cache that " + shownName(args.dest) +
                          " was written: " + std::strerror(errno));
    result.renamedAside = output.commit();
    if (!result.renamedAside.empty())
        log.write("the existing " + shownName(args.dest) + " was renamed to " +
                  shownName(result.renamedAside));

    if (result.complete()) {
        for (const std::string& cacheFile : {args.source, args.info})
            if (!platform::removeFile(cacheFile))
                log.write("cannot remove the cache file " + shownName(cacheFile));
        // Beside the Info file only when the original had bookmarks.
        platform::removeFile(OcrOutlinePath(args.info));
    } else {
        log.write("the cache files " + shownName(args.source) + " and " + shownName(args.info) +
                  " are kept for another attempt");
    }
    return result;
}

} // namespace glyphon
