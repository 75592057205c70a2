#pragma once
// One document from TIFF to searchable PDF: read the document information,
// recognise the pages, write the PDF safely to Dest, and remove the two
// cache files only when Dest holds the complete result.
#include "ocr/Arguments.h"
#include "ocr/OcrLog.h"
#include "ocr/Settings.h"

#include <string>
#include <vector>

namespace glyphon {

struct TurnedPage {
    int page = 0;         // 1-based
    int quarterTurns = 0; // clockwise
    double skewDegrees = 0;
};

struct JobResult {
    int pages = 0;
    std::vector<TurnedPage> turned; // pages turned upright or straightened, in order
    int pagesWithoutText = 0;
    bool infoUnreadable = false;
    std::string renamedAside; // the name an older Dest got, if any
    bool complete() const { return pagesWithoutText == 0 && !infoUnreadable; }
};

// Writes a log line for every problem on the way. Throws InputError when
// the Source cannot be read (nothing written), OutputError when Dest cannot
// be written; the cache files stay in both cases.
JobResult runOcrJob(const Arguments& args, const Settings& settings, const std::string& slotFolder,
                    OcrLog& log);

// What the document's log line says of the pages turned and straightened,
// e.g. "turned upright (clockwise): page 2 by 90°, page 5 by 180°;
// straightened: page 3 by -2.5°"; empty when none was.
std::string describeTurnedPages(const std::vector<TurnedPage>& turned);

} // namespace glyphon
