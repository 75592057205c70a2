#pragma once
// One document from TIFF to searchable PDF: read the document information,
// recognise the pages, write the PDF safely to Dest, and remove the two
// cache files only when Dest holds the complete result.
#include "ocr/Arguments.h"
#include "ocr/OcrLog.h"
#include "ocr/Settings.h"

#include <string>

namespace glyphon {

struct JobResult {
    int pages = 0;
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

} // namespace glyphon
