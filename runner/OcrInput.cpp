#include "runner/OcrInput.h"

#include "converter/PDFToTiff.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"
#include "platform/StopSignal.h"
#include "shared/ClientRoutines.h"
#include "shared/OcrProof.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

TCacheFiles NewCacheFiles(const std::string& cacheDir) {
    const std::string cache = StripTrailingBackslash(cacheDir);
    return {cache + "/" + GetGUIDName() + ".tif", cache + "/" + GetGUIDName() + ".DAT"};
}

void RemoveCacheFiles(const TCacheFiles& files) {
    platform::removeFile(files.tiff);
    platform::removeFile(files.info);
    for (const char* ending : OcrNoteEndings)
        platform::removeFile(files.info + ending);
}

void RemoveOrphanCacheFiles(const std::string& cacheDir, const std::set<std::string>& inUse,
                            long quietSeconds, const LogSink& log) {
    const std::string cache = StripTrailingBackslash(cacheDir);
    // Only a folder that is ours, and only through the descriptor that was
    // checked: a name that somebody made a link, or a folder of another
    // user's, would have this runner delete files that are not its own.
    platform::FileDescriptor folder;
    if (platform::openPrivateFolder(cache, folder))
        return;
    for (const auto& entry :
         platform::listOpenDirectory(folder.get()).value_or(std::vector<platform::DirEntry>{})) {
        const std::string& name = entry.name;
        const std::string path = cache + "/" + name;
        // A proof or a note of work belongs to the Info file it lies beside.
        const std::string owner = InfoOfOcrNote(path).value_or(path);
        const bool ours = owner.ends_with(".DAT") || (owner == path && path.ends_with(".tif"));
        if (entry.kind != platform::EntryKind::Regular || !ours)
            continue;
        if (inUse.contains(owner))
            continue;
        const auto identity = platform::identityOfRegularEntryAt(folder.get(), name);
        if (quietSeconds > 0 &&
            (!identity || std::time(nullptr) - identity->modifiedSeconds < quietSeconds))
            continue;
        if (platform::removeFileAt(folder.get(), name))
            WriteLog(log, "Leftover cache file removed: " + path);
    }
}

namespace {

std::string Dpi(double resolution) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", resolution);
    return text;
}

} // namespace

TRendering RenderForOcr(const std::string& pdfPath, int blankPageTol, const TCacheFiles& files,
                        const LogSink* log, int pageTimeLimit, bool nativePages) {
    TRendering rendering;
    ConverterOptions options;
    options.nativePages = nativePages;
    options.stopRequested = platform::stopRequested;
    options.pageTimeLimit = std::chrono::seconds(pageTimeLimit);
    // The cache folder, checked by the pass: never the one TMPDIR names if
    // that was refused.
    options.spillFolder = platform::folderOf(files.tiff);
    TPDFToTiff converter(options);
    try {
        converter.PDFRenderFromFile(pdfPath, rendering.hasText);
    } catch (const ConverterError& e) {
        // A page abandoned for a stop is no fault of the document.
        if (e.cause() == ConverterError::Cause::Document && !platform::stopRequested())
            throw EUnreadableDocument(e.what());
        throw;
    }
    for (size_t page = 0; log && page < converter.PageCount(); ++page) {
        const PageFacts facts = converter.Page(page);
        // The line before names the file.
        if (facts.resolutionCapped)
            WriteLog(*log, "Page " + std::to_string(page + 1) + " too large for " +
                               Dpi(options.resolution) + " dpi, rendered at " +
                               Dpi(std::min(facts.xResolution, facts.yResolution)) + " dpi");
    }
    if (blankPageTol >= 0) {
        if (log)
            WriteLog(*log, "Entferne Leerseiten");
        converter.RemoveBlankPages(blankPageTol / 10000.0);
        if (converter.PageCount() == 0) {
            rendering.allBlank = true;
            return rendering;
        }
    }
    rendering.pages = converter.PageCount();
    converter.SaveTiff(files.tiff);
    try {
        converter.SaveDocInfo(files.info);
    } catch (...) {
        // The TIFF alone would only wait in the cache for ever.
        platform::removeFile(files.tiff);
        throw;
    }
    return rendering;
}
