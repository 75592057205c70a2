#include "runner/OcrInput.h"

#include "converter/PDFToTiff.h"
#include "platform/FileSystem.h"
#include "platform/StopSignal.h"
#include "shared/ClientRoutines.h"
#include "shared/OcrProof.h"

#include <chrono>

TCacheFiles NewCacheFiles(const std::string& cacheDir) {
    const std::string cache = StripTrailingBackslash(cacheDir);
    return {cache + "/" + GetGUIDName() + ".tif", cache + "/" + GetGUIDName() + ".DAT"};
}

void RemoveCacheFiles(const TCacheFiles& files) {
    platform::removeFile(files.tiff);
    platform::removeFile(files.info);
    platform::removeFile(OcrProofPath(files.info));
}

TRendering RenderForOcr(const std::string& pdfPath, int blankPageTol, const TCacheFiles& files,
                        const LogSink* log, int pageTimeLimit) {
    TRendering rendering;
    ConverterOptions options;
    options.stopRequested = platform::stopRequested;
    options.pageTimeLimit = std::chrono::seconds(pageTimeLimit);
    TPDFToTiff converter(options);
    try {
        converter.PDFRenderFromFile(pdfPath, rendering.hasText);
    } catch (const ConverterError& e) {
        // A page abandoned for a stop is no fault of the document.
        if (e.cause() == ConverterError::Cause::Document && !platform::stopRequested())
            throw EUnreadableDocument(e.what());
        throw;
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
