#include "ocr/Recognizer.h"

#include "ocr/Errors.h"
#include "ocr/Leptonica.h"
#include "ocr/Settings.h"

#include <algorithm>
#include <allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#include <vector>

namespace glyphon {

struct Recognizer::Impl {
    tesseract::TessBaseAPI api;
};

Recognizer::Recognizer(const std::string& dataDir, const std::string& languages)
    : impl_(std::make_unique<Impl>()) {
    if (impl_->api.Init(dataDir.c_str(), languages.c_str(), tesseract::OEM_DEFAULT) != 0)
        throw RecognitionError("the language data \"" + languages + "\" cannot be loaded from " +
                               dataDir);
    // The engine goes on with the languages it found and only prints the
    // others' failure; text read with half the languages is not what was
    // asked for.
    std::vector<std::string> loaded;
    impl_->api.GetLoadedLanguagesAsVector(&loaded);
    std::string missing;
    for (const std::string& language : languageList(languages))
        if (std::find(loaded.begin(), loaded.end(), language) == loaded.end())
            missing += (missing.empty() ? "" : ", ") + language;
    if (!missing.empty())
        throw RecognitionError("the language data \"" + languages + "\" cannot be loaded from " +
                               dataDir + " (missing: " + missing + ")");
    // The library's own default segments the page as one block; scans have
    // columns, headings and tables.
    impl_->api.SetPageSegMode(tesseract::PSM_AUTO);
    impl_->api.SetVariable("debug_file", "/dev/null");
    // The engine would read every doubtful line a second time inverted, for
    // white-on-black print that office scans hardly ever carry; it costs a
    // tenth of the time of a page.
    impl_->api.SetVariable("tessedit_do_invert", "0");
}

Recognizer::~Recognizer() {
    impl_->api.End();
}

PageText Recognizer::recognize(Pix& pix, int dpi, std::chrono::milliseconds timeLimit) {
    tesseract::TessBaseAPI& api = impl_->api;
    // On a colour page the engine thresholds each channel on its own, and a
    // line marked with a highlighter comes out as a black bar; lightness keeps
    // the ink darker than any paper or marker.
    PixPtr luminance;
    if (pixGetDepth(&pix) == 32)
        luminance.reset(pixConvertRGBToLuminance(&pix));
    api.SetImage(luminance ? luminance.get() : &pix);
    api.SetSourceResolution(dpi);
    tesseract::ETEXT_DESC monitor;
    if (timeLimit.count() > 0)
        monitor.set_deadline_msecs(
            static_cast<int32_t>(std::min<long long>(timeLimit.count(), INT32_MAX)));
    int status = api.Recognize(&monitor);
    if (monitor.deadline_exceeded()) {
        api.Clear();
        throw RecognitionError("recognition stopped at the time limit");
    }
    if (status != 0) {
        api.Clear();
        throw RecognitionError("the text engine failed on the page");
    }

    PageText text;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        RecognizedLine* line = nullptr;
        do {
            if (!line || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                RecognizedLine& l = text.lines.emplace_back();
                it->BoundingBox(tesseract::RIL_TEXTLINE, &l.box.left, &l.box.top, &l.box.right,
                                &l.box.bottom);
                if (!it->Baseline(tesseract::RIL_TEXTLINE, &l.baseX1, &l.baseY1, &l.baseX2,
                                  &l.baseY2)) {
                    l.baseX1 = l.box.left;
                    l.baseX2 = l.box.right;
                    l.baseY1 = l.baseY2 = l.box.bottom;
                }
                line = &l;
            }
            if (it->Empty(tesseract::RIL_WORD))
                continue;
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!utf8 || !*utf8.get())
                continue;
            RecognizedWord& w = line->words.emplace_back();
            w.text = utf8.get();
            it->BoundingBox(tesseract::RIL_WORD, &w.box.left, &w.box.top, &w.box.right,
                            &w.box.bottom);
        } while (it->Next(tesseract::RIL_WORD));
    }
    std::erase_if(text.lines, [](const RecognizedLine& l) { return l.words.empty(); });
    api.Clear();
    return text;
}

} // namespace glyphon
