#pragma once
// One Tesseract engine. Each worker thread owns its own Recognizer: an
// engine must never be used from two threads at once.
#include "ocr/PageText.h"

#include <chrono>
#include <memory>
#include <string>

struct Pix;

namespace glyphon {

class Recognizer {
  public:
    // Loads the language data ("deu+eng") from `dataDir`. Throws
    // RecognitionError when a language cannot be loaded.
    Recognizer(const std::string& dataDir, const std::string& languages);
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    // Recognises the page. Throws RecognitionError when the engine fails or
    // does not finish within `timeLimit` (zero or less: no limit).
    PageText recognize(Pix& pix, int dpi, std::chrono::milliseconds timeLimit);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace glyphon
