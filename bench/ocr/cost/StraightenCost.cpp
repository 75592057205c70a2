// Times, page by page on one thread, what Glyphon64 spends on finding a
// page's orientation and skew (and turning it) against what it spends on
// recognising it, with the engines loaded beforehand.
//
//   glyphon_straighten_cost <tiff> [languages] [language data folder]
//
// Prints one line per page and the share of the whole.
#include "ocr/ImageEncoder.h"
#include "ocr/Leptonica.h"
#include "ocr/OrientationDetector.h"
#include "ocr/PageStraightener.h"
#include "ocr/Recognizer.h"
#include "ocr/TiffReader.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// Uses the steady clock, so a change of the system time during a run can't distort an interval.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    // argc counts the program name too, so one to three arguments pass; the TIFF is the only one
    // required.
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: glyphon_straighten_cost <tiff> [languages] [data folder]\n");
        return 2;
    }
    const std::string languages = argc > 2 ? argv[2] : "deu+eng";
    const std::string data = argc > 3 ? argv[3] : "/usr/share/tesseract-ocr/5/tessdata";
    glyphon::silenceLeptonica();
    try {
        // The reader and both engines are built once, ahead of the page loop, so their set-up
        // falls into neither time. A failure in any of them ends the run before a page line is
        // printed.
        glyphon::TiffReader reader(argv[1]);
        glyphon::Recognizer recognizer(data, languages);
        glyphon::OrientationDetector detector(data);
        const glyphon::StraightenOptions options;
        double straightenTotal = 0, recognizeTotal = 0;
        for (int index = 0; index < reader.pageCount(); ++index) {
            // Reading and preparing the page come before the clock starts, so decoding the TIFF
            // counts neither as straightening nor as recognition.
            glyphon::PageImage image = reader.readPage(index);
            glyphon::PixPtr page =
                glyphon::prepareForStorage(*image.pix, glyphon::Storage::LosslessOrJpeg);
            auto start = std::chrono::steady_clock::now();
            glyphon::StraightenedPage upright =
                glyphon::straightenPage(*page, image.xDpi, image.yDpi, &detector, options);
            // The first time must be taken before `start` is set again, as both measurements share
            // that variable.
            const double straighten = secondsSince(start);
            start = std::chrono::steady_clock::now();
            // Recognition works on the straightened page and its own vertical resolution, rounded
            // to the nearest whole number, so its time depends on what the step before delivered.
            glyphon::PageText text =
                recognizer.recognize(*upright.pix, static_cast<int>(std::lround(upright.yDpi)), {});
            const double recognize = secondsSince(start);
            straightenTotal += straighten;
            recognizeTotal += recognize;
            // The share is straightening relative to recognition, not to the sum of both: 0.2 s
            // against 0.8 s prints 25.0 %, not 20.0 %.
            std::printf("page %3d  turned %3d  skew %5.2f  straighten %6.3f s  recognise %6.3f s"
                        "  share %5.1f %%\n",
                        index + 1, upright.done.quarterTurns * 90, upright.done.skewDegrees,
                        straighten, recognize, 100 * straighten / recognize);
        }
        // Taken from the two sums, not as the mean of the page shares, so slow pages weigh more
        // than quick ones.
        std::printf("all       straighten %.2f s  recognise %.2f s  share %.1f %%\n",
                    straightenTotal, recognizeTotal, 100 * straightenTotal / recognizeTotal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "glyphon_straighten_cost: %s\n", e.what());
        return 1;
    }
    return 0;
}
