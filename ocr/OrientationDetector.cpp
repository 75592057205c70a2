#include "ocr/OrientationDetector.h"

#include "ocr/Errors.h"

#include <allheaders.h>
#include <tesseract/baseapi.h>

namespace glyphon {

struct OrientationDetector::Impl {
    tesseract::TessBaseAPI api;
};

OrientationDetector::OrientationDetector(const std::string& dataDir)
    : impl_(std::make_unique<Impl>()) {
    // The orientation data has only the classic classifier.
    if (impl_->api.Init(dataDir.c_str(), "osd", tesseract::OEM_TESSERACT_ONLY) != 0)
        throw RecognitionError("the orientation data \"osd\" cannot be loaded from " + dataDir);
    impl_->api.SetPageSegMode(tesseract::PSM_OSD_ONLY);
    impl_->api.SetVariable("debug_file", "/dev/null");
}

OrientationDetector::~OrientationDetector() {
    impl_->api.End();
}

std::optional<DetectedOrientation> OrientationDetector::detect(Pix& pix, int dpi) {
    tesseract::TessBaseAPI& api = impl_->api;
    api.SetImage(&pix);
    api.SetSourceResolution(dpi);
    int degrees = 0;
    float confidence = 0;
    const bool found = api.DetectOrientationScript(&degrees, &confidence, nullptr, nullptr);
    api.Clear();
    if (!found)
        return std::nullopt;
    // The engine names how far the text stands turned clockwise; what brings
    // it upright is the rest of a full turn.
    return DetectedOrientation{(4 - ((degrees / 90) % 4 + 4) % 4) % 4, confidence};
}

} // namespace glyphon
