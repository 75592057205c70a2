#pragma once
// What the OCR program reads: the multi-page TIFF and the document
// information file in the runner's private cache folder. The first hand-off
// and every retry make them the same way, here.
#include "runner/WriteLog.h"
#include "runner/render/RenderProtocol.h"
#include "site/SiteSettings.h"

#include <chrono>

#include <set>
#include <stdexcept>
#include <string>

struct TCacheFiles {
    std::string tiff;
    std::string info;
};

// Two new names in the cache folder (one trailing separator removed): a
// GUID name with ".tif" and another with ".DAT".
TCacheFiles NewCacheFiles(const std::string& cacheDir);
// Removes both files and the notes beside the Info file (the OCR program's
// proof and start, the bookmarks); a missing one is no error.
void RemoveCacheFiles(const TCacheFiles& files);
// A runner killed while it rendered, or before the job of its rendering was
// recorded, leaves cache files that no job names and nobody would ever
// remove. Removes the TIFF, Info and note files in `cacheDir` that no path
// of `inUse` names and that nobody has written for `quietSeconds` (0 where
// no other runner may be rendering into the same folder), each with a line.
// A cache folder that is not private (a link, another user's, open to
// others) is left alone: nothing in it is ours for certain.
void RemoveOrphanCacheFiles(const std::string& cacheDir, const std::set<std::string>& inUse,
                            long quietSeconds, const LogSink& log);

struct TRendering {
    bool hasText = false;  // the PDF carries text of its own
    bool allBlank = false; // nothing was left once the blank pages were removed
    int pages = 0;         // written to the TIFF
};

// The PDF itself cannot be rendered (damaged, encrypted, not a PDF, too many
// pages, a page or the document over its time limit, over the memory limit,
// its renderer crashed): trying the same bytes again is useless.
class EUnreadableDocument : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the rendering program is asked to do for one document.
TRenderRequest RenderRequestFor(const RunnerSettings& settings, int blankPageTol,
                                const TCacheFiles& files, bool nativePages);
// How long the runner lets a rendering program run before it ends it
// itself: the document's budget, which the program keeps on its own, and
// a margin.
std::chrono::seconds RenderBackstop(const RunnerSettings& settings);

// Renders the PDF at `pdfPath` into the cache files, in the rendering
// program, and waits for it (a stop ends it at once). With `blankPageTol`
// >= 0 the blank pages are removed first (tolerance in ten-thousandths;
// "Entferne Leerseiten" is written to `log` when one is given); a document
// of blank pages only writes no file. The original's bookmarks, when it has
// any, go beside the Info file (OcrOutlinePath), leading to the pages left.
// Throws EUnreadableDocument, or ConverterError for what may pass (a full
// volume, a stop), with the program's message; no cache file of this call
// is left behind then.
// `nativePages`: pages that are one image keep its pixels and coding (what
// Glyphon64 takes; see ConverterOptions), else every page is drawn at
// 300 dpi. A page drawn at a lower resolution to stay within the pixel
// limit gets a line in `log`.
TRendering RenderForOcr(const std::string& pdfPath, int blankPageTol, const TCacheFiles& files,
                        const LogSink* log, const RunnerSettings& settings, bool nativePages);
// What a rendering's result means for the caller: the rendering, or the
// exception RenderForOcr throws. The cache files are removed on failure.
TRendering TakeRendering(const TRenderResult& result, const TCacheFiles& files);
// Writes the lines a rendering has for the log (a page drawn below the
// asked resolution, say).
void WriteRenderingNotes(const LogSink& log, const TRenderResult& result);
// Whether the OCR program of these settings gets the pages in their own
// form: Glyphon64 always, a configured program when NativePages says so.
bool NativePagesFor(const RunnerSettings& settings);
