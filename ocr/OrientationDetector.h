#pragma once
// Tesseract's orientation detection (osd.traineddata): which way up the
// text of a page stands. One engine per worker thread, as with the
// Recognizer: an engine must never be used from two threads at once.
#include <memory>
#include <optional>
#include <string>

struct Pix;

namespace glyphon {

struct DetectedOrientation {
    // Quarter turns clockwise that bring the text upright: 0 to 3.
    int quarterTurns = 0;
    // The engine's confidence in that against the next best turn; a page
    // of plain text gives well over 10, a few words much less.
    float confidence = 0;
};

class OrientationDetector {
  public:
    // Loads osd.traineddata from `dataDir`. Throws RecognitionError when it
    // cannot be loaded.
    explicit OrientationDetector(const std::string& dataDir);
    ~OrientationDetector();
    OrientationDetector(const OrientationDetector&) = delete;
    OrientationDetector& operator=(const OrientationDetector&) = delete;

    // Nothing when the page holds too few letters to tell. `pix` is best a
    // 1-bit image; `dpi` its resolution.
    std::optional<DetectedOrientation> detect(Pix& pix, int dpi);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace glyphon
