#include "runner/render/RenderDocument.h"

#include "converter/PDFToTiff.h"
#include "platform/FileSystem.h"
#include "shared/OcrProof.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>

namespace {

TRenderResult Failure(RenderKind kind, const std::string& message) {
    TRenderResult result;
    result.kind = kind;
    result.message = message;
    return result;
}

RenderKind KindOf(ConverterError::Cause cause, const TRenderRequest& request) {
    switch (cause) {
    case ConverterError::Cause::Document:
        return RenderKind::Document;
    case ConverterError::Cause::Room:
        return RenderKind::Room;
    case ConverterError::Cause::Stopped:
        return RenderKind::Stopped;
    case ConverterError::Cause::Memory:
        // Under a memory limit the memory that ran out is the document's:
        // it would run out again at every try.
        return request.memoryLimitMiB > 0 ? RenderKind::Document : RenderKind::Other;
    case ConverterError::Cause::System:
        // A read of the source or a write into the cache that failed says
        // nothing of the document: it is tried again at the next pass.
        return RenderKind::Other;
    }
    return RenderKind::Other;
}

std::string Dpi(double resolution) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", resolution);
    return text;
}

// A page drawn below the asked resolution to stay within the pixel limit
// is said, so that a page that comes out coarse is no riddle.
std::string NotesOf(const TPDFToTiff& converter, double resolution) {
    std::string notes;
    for (size_t page = 0; page < converter.PageCount(); ++page) {
        const PageFacts facts = converter.Page(page);
        if (facts.resolutionCapped)
            notes += "Page " + std::to_string(page + 1) + " too large for " + Dpi(resolution) +
                     " dpi, rendered at " + Dpi(std::min(facts.xResolution, facts.yResolution)) +
                     " dpi\n";
    }
    return notes;
}

TRenderResult Render(const std::string& pdfPath, const TRenderRequest& request,
                     const std::function<void()>& pageBegins) {
    TRenderResult result;
    ConverterOptions options;
    options.pageTimeLimit = std::chrono::seconds(request.pageTimeLimit);
    options.spillFolder = platform::folderOf(request.tiff);
    options.nativePages = request.nativePages;
    options.stopRequested = [&] {
        if (pageBegins)
            pageBegins();
        return false;
    };
    TPDFToTiff converter(options);
    converter.PDFRenderFromFile(pdfPath, result.hasText);
    result.notes = NotesOf(converter, options.resolution);
    if (request.blankPageTol >= 0) {
        converter.RemoveBlankPages(request.blankPageTol / 10000.0);
        if (converter.PageCount() == 0) {
            result.kind = RenderKind::Rendered;
            result.allBlank = true;
            return result;
        }
    }
    result.pages = static_cast<int>(converter.PageCount());
    converter.SaveTiff(request.tiff);
    try {
        converter.SaveDocInfo(request.info);
    } catch (...) {
        // The TIFF alone would only wait in the cache for ever.
        platform::removeFile(request.tiff);
        throw;
    }
    // The bookmarks beside the Info file, for the OCR program to carry over.
    // Without them the PDF would lose what the original had: a failure
    // leaves no cache file of the rendering, as every other one does.
    try {
        converter.SaveOutline(OcrOutlinePath(request.info));
    } catch (...) {
        platform::removeFile(request.tiff);
        platform::removeFile(request.info);
        throw;
    }
    result.kind = RenderKind::Rendered;
    return result;
}

} // namespace

TRenderResult RenderDocument(const std::string& pdfPath, const TRenderRequest& request,
                             const std::function<void()>& pageBegins) {
    try {
        return Render(pdfPath, request, pageBegins);
    } catch (const ConverterError& e) {
        const RenderKind kind = KindOf(e.cause(), request);
        return Failure(kind,
                       kind == RenderKind::Document && e.cause() == ConverterError::Cause::Memory
                           ? std::string(e.what()) + " (memory limit " +
                                 std::to_string(request.memoryLimitMiB) + " MiB)"
                           : std::string(e.what()));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::system_error& e) {
        // A render thread that cannot be had under the limit: the limit is
        // too small for any document, and says so.
        if (request.memoryLimitMiB > 0)
            return Failure(RenderKind::Document, std::string(e.what()) + " (memory limit " +
                                                     std::to_string(request.memoryLimitMiB) +
                                                     " MiB)");
        return Failure(RenderKind::Other, e.what());
    } catch (const std::exception& e) {
        return Failure(RenderKind::Other, e.what());
    }
}
