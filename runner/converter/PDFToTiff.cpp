#include "converter/PDFToTiff.h"

#include <algorithm>
#include <new>
#include <thread>

#include "BlankPageRule.h"
#include "DocInfoFile.h"
#include "DocumentInfo.h"
#include "MuPdf.h"
#include "OutlineFile.h"
#include "PageRenderer.h"
#include "PageStore.h"
#include "ParallelRenderer.h"
#include "PdfDocument.h"
#include "TextMeasure.h"
#include "TiffWriter.h"
#include "platform/PrivateFolder.h"
#include "shared/ClientRoutines.h"

namespace {

std::string SpillFolder(const ConverterOptions& options) {
    if (!options.spillFolder.empty())
        return options.spillFolder;
    // The spill file has no name, so the shared temporary folder is safe
    // for it when the private cache cannot be had.
    std::string cache = GetCacheDir();
    // A true result means the folder could not be prepared, and the temporary folder is used then.
    return platform::preparePrivateFolder(cache) ? GetTempDir() : cache;
}

unsigned RenderThreads(const ConverterOptions& options) {
    if (options.threads)
        return options.threads;
    // hardware_concurrency may return 0 when the count is unknown, and the clamp makes that 1; 16
    // hardware threads give 8.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Every error leaves the converter as a ConverterError with a message.
[[noreturn]] void Rethrow() {
    try {
        throw;
    } catch (const ConverterError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw ConverterError("Out of memory", ConverterError::Cause::Memory);
    } catch (const std::exception& e) {
        throw ConverterError(e.what());
    }
}

// An error in writing a file of our own (the TIFF, the information or
// bookmarks file) says nothing of the document: the same bytes render well
// once the volume answers again.
[[noreturn]] void RethrowOfOwnFile() {
    try {
        throw;
    } catch (const ConverterError& e) {
        if (e.cause() != ConverterError::Cause::Document)
            throw;
        throw ConverterError(e.what(), ConverterError::Cause::System);
    } catch (const std::bad_alloc&) {
        throw ConverterError("Out of memory", ConverterError::Cause::Memory);
    } catch (const std::exception& e) {
        throw ConverterError(e.what(), ConverterError::Cause::System);
    }
}

// What a rendering collects besides the pages.
struct DocumentFacts {
    std::vector<std::string>& info;
    std::vector<OutlineEntry>& outline;
    std::vector<int>& sourcePages; // of each page appended to the store
};

// The pages of the open document into `pages`, its information lines and
// bookmarks into `facts`.
void RenderDocument(MuContext& mu, PdfDocument& document, const ConverterOptions& options,
                    PageStore& pages, const DocumentFacts& facts, bool& hasText) {
    const int pageCount = document.pageCount(mu.get());
    if (pageCount == 0)
        throw ConverterError("PDF has no pages");
    if (pageCount > options.maxPages)
        throw ConverterError("PDF has " + std::to_string(pageCount) + " pages, more than " +
                             std::to_string(options.maxPages));

    std::vector<std::string> info = ReadDocumentInfo(mu.get(), document);
    facts.info.insert(facts.info.end(), info.begin(), info.end());
    facts.outline = document.outline(mu.get(), pageCount);

    RenderSettings settings;
    settings.takeImagesAsTheyAre = options.takeImagesAsTheyAre;
    settings.resolution = options.resolution;
    settings.nativePages = options.nativePages;
    const PageRenderer renderer(document, pages, settings);
    const ParallelRenderer parallel(mu, RenderThreads(options), options.pageTimeLimit);
    uint64_t textUnits = 0;
    parallel.run(
        pageCount,
        [&](fz_context* ctx, int index, fz_cookie* cookie) {
            if (options.stopRequested && options.stopRequested())
                throw ConverterError("Rendering stopped", ConverterError::Cause::Stopped);
            return renderer.render(ctx, index, cookie);
        },
        [&](int index, RenderedPage page) {
            textUnits += page.textUnits;
            pages.append(std::move(page.page));
            facts.sourcePages.push_back(index);
        });
    hasText = IsTextDocument(AverageTextPerPage(textUnits, pageCount));
}

} // namespace

TPDFToTiff::TPDFToTiff() : TPDFToTiff(ConverterOptions{}) {}

TPDFToTiff::TPDFToTiff(ConverterOptions options) : options_(std::move(options)) {}

TPDFToTiff::~TPDFToTiff() = default;

bool TPDFToTiff::PDFRenderFromFile(const std::string& Source, bool& hasText) {
    try {
        MuContext mu;
        if (!pages_)
            pages_ = std::make_unique<PageStore>(SpillFolder(options_));
        PdfDocument document(mu.get(), Source);
        try {
            RenderDocument(mu, document, options_, *pages_, {PDFInfo, outline_, sourcePages_},
                           hasText);
        } catch (...) {
            // A page that failed for a read of the file is no fault of the PDF.
            document.checkReads();
            throw;
        }
        // MuPDF may have made do with what it read before a read failed.
        document.checkReads();
        return true;
    } catch (...) {
        Rethrow();
    }
}

void TPDFToTiff::RemoveBlankPages(double Tolerance) {
    if (Tolerance == 0 || !pages_)
        return;
    try {
        for (size_t i = 0; i < pages_->count();) {
            const StoredPage& page = pages_->page(i);
            if (IsBlankPage(page.blackPixels, page.pixels(), Tolerance)) {
                pages_->remove(i);
                sourcePages_.erase(sourcePages_.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    } catch (...) {
        Rethrow();
    }
}

void TPDFToTiff::SaveTiff(const std::string& NewFileName) {
    if (!pages_ || pages_->count() == 0)
        return;
    try {
        WriteMultiPageTiff(*pages_, NewFileName);
    } catch (...) {
        RethrowOfOwnFile();
    }
}

void TPDFToTiff::SaveDocInfo(const std::string& NewFileName) {
    const std::vector<std::string> lines = std::move(PDFInfo);
    PDFInfo.clear();
    try {
        WriteDocInfoFile(NewFileName, lines);
    } catch (...) {
        RethrowOfOwnFile();
    }
}

void TPDFToTiff::SaveOutline(const std::string& NewFileName) {
    if (outline_.empty() || PageCount() == 0)
        return;
    try {
        WriteOutlineFile(NewFileName, outline_, sourcePages_);
    } catch (...) {
        RethrowOfOwnFile();
    }
}

size_t TPDFToTiff::PageCount() const {
    return pages_ ? pages_->count() : 0;
}

PageFacts TPDFToTiff::Page(size_t index) const {
    if (!pages_ || index >= pages_->count())
        throw std::out_of_range("no page " + std::to_string(index));
    const StoredPage& page = pages_->page(index);
    return PageFacts{page.kind == PageKind::Bilevel,
                     page.width,
                     page.height,
                     page.blackPixels,
                     page.resolution.x,
                     page.resolution.y,
                     page.resolutionCapped};
}
