/*
 * Has a separate program render a PDF into cache files and turns its result into a TRendering or
 * an exception. RenderForOcr runs the whole path and waits: open the PDF, build the request,
 * render, write the notes, take the result. The file names come from NewCacheFiles beforehand; a
 * failed rendering removes the files again, and RemoveOrphanCacheFiles clears leftovers that no
 * job uses.
 */
#include "runner/OcrInput.h"

#include "converter/ConverterError.h"
#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"
#include "platform/StopSignal.h"
#include "runner/RenderChild.h"
#include "shared/ClientRoutines.h"
#include "shared/OcrProof.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

// The two names come from separate calls, so neither can be derived from the other; keep the pair
// together.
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
        // Example: "a.tif" and "a.DAT" are ours, and so is a note beside "a.DAT"; "b.txt" stays.
        const bool ours = owner.ends_with(".DAT") || (owner == path && path.ends_with(".tif"));
        if (entry.kind != platform::EntryKind::Regular || !ours)
            continue;
        // Compared as text: the set must hold paths spelled as NewCacheFiles spells them. A note
        // is spared through its Info file.
        if (inUse.contains(owner))
            continue;
        const auto identity = platform::identityOfRegularEntryAt(folder.get(), name);
        // A young file may belong to work not yet in the set. With 600 seconds, one changed 200
        // seconds ago stays, as does one whose age cannot be read; 0 turns the check off.
        if (quietSeconds > 0 &&
            (!identity || std::time(nullptr) - identity->modifiedSeconds < quietSeconds))
            continue;
        if (platform::removeFileAt(folder.get(), name))
            WriteLog(log, "Leftover cache file removed: " + path);
    }
}

TRenderRequest RenderRequestFor(const RunnerSettings& settings, int blankPageTol,
                                const TCacheFiles& files, bool nativePages) {
    TRenderRequest request;
    request.nativePages = nativePages;
    request.tiff = files.tiff;
    request.info = files.info;
    request.blankPageTol = blankPageTol;
    request.pageTimeLimit = settings.pageTimeLimit;
    request.renderTimeLimit = settings.renderTimeLimit;
    request.memoryLimitMiB = static_cast<std::uint64_t>(RenderMemoryMiB(settings));
    request.parentPid = platform::currentProcessId();
    return request;
}

std::chrono::seconds RenderBackstop(const RunnerSettings& settings) {
    // Without a setting the budget grows with the pages, up to the most a
    // document may have.
    constexpr long MostPages = 5000;
    // With no limit set and 30 seconds a page: min(60 + 10000, 150000) + 10 = 10070 seconds. A
    // limit of 300 gives 310, so the limit sent with the request runs out first.
    const long budget = settings.renderTimeLimit > 0
                            ? settings.renderTimeLimit
                            : std::min(60 + 2 * MostPages, settings.pageTimeLimit * MostPages);
    return std::chrono::seconds(budget + 10);
}

// On success the cache files stay for the caller to use; any other result removes them before it
// throws.
TRendering TakeRendering(const TRenderResult& result, const TCacheFiles& files) {
    if (result.kind == RenderKind::Rendered) {
        TRendering rendering;
        rendering.hasText = result.hasText;
        rendering.allBlank = result.allBlank;
        rendering.pages = result.pages;
        return rendering;
    }
    // A program ended halfway may have begun a file.
    RemoveCacheFiles(files);
    switch (result.kind) {
    case RenderKind::Document:
        throw EUnreadableDocument(result.message);
    case RenderKind::Room:
        throw ConverterError(result.message, ConverterError::Cause::Room);
    case RenderKind::Stopped:
        throw ConverterError(result.message, ConverterError::Cause::Stopped);
    // Rendered has returned above and is named only to complete the switch; without a default, the
    // compiler can point out a kind added later.
    case RenderKind::Rendered:
    case RenderKind::Other:
        break;
    }
    throw ConverterError(result.message, ConverterError::Cause::System);
}

TRendering RenderForOcr(const std::string& pdfPath, int blankPageTol, const TCacheFiles& files,
                        const LogSink* log, const RunnerSettings& settings, bool nativePages) {
    // Read as it is, never through a link put in its place.
    const platform::OpenedFile pdf = platform::openRegularFile(pdfPath);
    if (!pdf.fd)
        throw ConverterError("PDF load Error", ConverterError::Cause::System);
    if (blankPageTol >= 0 && log)
        WriteLog(*log, "Entferne Leerseiten");
    const TRenderResult result =
        RenderAndWait(RenderProgramPath(), pdf.fd.get(),
                      RenderRequestFor(settings, blankPageTol, files, nativePages),
                      RenderBackstop(settings), platform::stopRequested);
    // Before TakeRendering, which may throw: the notes of a failed rendering would be lost
    // otherwise.
    if (log)
        WriteRenderingNotes(*log, result);
    return TakeRendering(result, files);
}

void WriteRenderingNotes(const LogSink& log, const TRenderResult& result) {
    std::string::size_type begin = 0;
    while (begin < result.notes.size()) {
        // The last line may lack its newline; without the min, npos + 1 would wrap to 0 and the
        // loop start over. "a\n\nb" writes "a" and "b".
        const auto end = std::min(result.notes.find('\n', begin), result.notes.size());
        if (end > begin)
            WriteLog(log, result.notes.substr(begin, end - begin));
        begin = end + 1;
    }
}

// The setting counts only with a configured OCR program; the default one gets native pages
// regardless.
bool NativePagesFor(const RunnerSettings& settings) {
    return !settings.useExOcr || settings.nativePages;
}
