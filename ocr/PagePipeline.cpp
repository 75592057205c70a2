#include "ocr/PagePipeline.h"

#include "ocr/Errors.h"
#include "ocr/ImageEncoder.h"
#include "ocr/OrientationDetector.h"
#include "ocr/Recognizer.h"
#include "ocr/WorkingCopy.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"
#include "shared/OrderedWorkers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace glyphon {
namespace {

// A JPEG of high quality: what a scanner's image that was coded with loss
// on its way here (JPEG 2000, a JPEG the TIFF could not carry) may take.
constexpr int kLossyOriginJpegQuality = 92;

// How much of its pixels a page's stored image may give up: a page the
// converter drew has no scanner's pixels to keep; a scanner's image coded
// with loss, and a JPEG of its own that is turned (so its stream cannot be
// kept), may become a JPEG; any other page keeps every pixel.
Storage storageOf(const PageImage& image) {
    if (image.origin == PageOrigin::Drawn)
        return Storage::Drawn;
    if (image.origin == PageOrigin::ImageCodedWithLoss ||
        (image.original && image.original->filter == EncodedImage::Filter::Dct))
        return Storage::LosslessOrJpeg;
    return Storage::Lossless;
}

struct Finished {
    PdfPage page;
    PageOutcome outcome;
};

// The same clock in every process of the machine, so traces can be compared.
long long monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void appendTrace(const std::string& path, int page, long long start, long long end) {
    platform::FileDescriptor fd = platform::openPrivateFile(path, platform::OpenMode::AppendCreate);
    if (!fd)
        return; // diagnostics only
    std::string line = std::to_string(platform::currentProcessId()) + " " +
                       std::to_string(page + 1) + " " + std::to_string(start) + " " +
                       std::to_string(end) + "\n";
    platform::writeAll(fd.get(), line.data(), line.size());
}

// A worker's text engine, made on its first page so that it is loaded on
// the thread that uses it, and only once that page holds a machine slot: a
// process that waits for a slot then holds no engine (hundreds of MB of
// language data) and spends no time loading one. A failure to load leaves
// every page of that worker without text rather than failing the document;
// without the orientation data the pages keep their orientation.
struct Engine {
    bool tried = false;
    std::optional<Recognizer> recognizer;
    std::string problem;
    std::optional<OrientationDetector> detector;
    std::string detectorProblem;
};

class Pipeline {
  public:
    Pipeline(TiffReader& reader, const PipelineOptions& options)
        : reader_(reader), options_(options), pageCount_(reader.pageCount()) {}

    void run(const PageSink& deliver) {
        const OrderedWorkers workers(static_cast<unsigned>(std::max(options_.threads, 1)));
        const std::size_t pages = static_cast<std::size_t>(std::max(pageCount_, 0));
        std::vector<Engine> engines(workers.workers(pages));
        workers.run(
            pages,
            [&](std::size_t item, std::size_t worker, std::stop_token) {
                const int index = static_cast<int>(item);
                Engine& engine = engines[worker];
                PageImage image;
                {
                    std::lock_guard lock(readLock_);
                    image = reader_.readPage(index);
                }
                return processPage(index, image, engine);
            },
            [&](std::size_t item, Finished finished) {
                deliver(static_cast<int>(item), std::move(finished.page), finished.outcome);
            });
    }

  private:
    Finished processPage(int index, PageImage& image, Engine& engine) {
        Finished finished;
        const Storage storage = storageOf(image);
        const int jpegQuality = image.origin == PageOrigin::ImageCodedWithLoss
                                    ? std::max(options_.jpegQuality, kLossyOriginJpegQuality)
                                    : options_.jpegQuality;
        PixPtr stored = prepareForStorage(*image.pix, storage);
        image.pix.reset();
        PdfPage& page = finished.page;
        PageOutcome& outcome = finished.outcome;
        // The page's own coded data goes into the PDF as long as its pixels
        // stay as they came; a page turned or straightened is coded anew.
        auto store = [&](bool untouched) {
            page.geometry = {pixWidth(*stored), pixHeight(*stored), image.xDpi, image.yDpi};
            if (untouched && image.original)
                page.image = std::move(*image.original);
            else
                page.image = encodeImage(*stored, jpegQuality, storage);
        };
        if (engine.tried && !engine.recognizer) {
            outcome.problem = engine.problem;
            store(true);
            return finished;
        }
        try {
            PageSlots::Slot slot;
            if (options_.slots)
                slot = options_.slots->acquire();
            if (options_.workStarted)
                std::call_once(workStarted_, options_.workStarted);
            if (!engine.tried) {
                engine.tried = true;
                try {
                    engine.recognizer.emplace(options_.languageData, options_.languages);
                } catch (const std::exception& e) {
                    engine.problem = e.what();
                    outcome.problem = engine.problem;
                    store(true);
                    return finished;
                }
                if (options_.straighten.orientation) {
                    try {
                        engine.detector.emplace(options_.languageData);
                    } catch (const RecognitionError& e) {
                        engine.detectorProblem = e.what();
                    }
                }
            }
            outcome.orientationProblem = engine.detectorProblem;
            long long start = monotonicNanoseconds();
            // Turned, straightened and read at the engine's resolution; the
            // page itself keeps its own and is turned and straightened alike.
            WorkingCopy copy = workingCopy(*stored, image.xDpi, image.yDpi);
            StraightenedPage upright =
                straightenPage(*copy.pix, copy.xDpi, copy.yDpi,
                               engine.detector ? &*engine.detector : nullptr, options_.straighten);
            outcome.done = upright.done;
            const bool turned = upright.done.quarterTurns % 2 != 0;
            if (!copy.scaled)
                stored = std::move(upright.pix);
            else if (upright.done.quarterTurns != 0 || upright.done.skewDegrees != 0)
                stored = applyStraightening(*stored, upright.done);
            if (turned)
                std::swap(image.xDpi, image.yDpi);
            Pix& read = copy.scaled ? *upright.pix : *stored;
            page.text = engine.recognizer->recognize(
                read, static_cast<int>(std::lround(upright.yDpi)), options_.pageTimeLimit);
            if (copy.scaled)
                scaleText(page.text, double(pixWidth(*stored)) / pixWidth(read),
                          double(pixHeight(*stored)) / pixHeight(read));
            if (!options_.pageTrace.empty())
                appendTrace(options_.pageTrace, index, start, monotonicNanoseconds());
        } catch (const RecognitionError& e) {
            page.text = {};
            outcome.problem = e.what();
        }
        // Stored as recognised, so that the text layer lies on the words.
        store(outcome.done.quarterTurns == 0 && outcome.done.skewDegrees == 0);
        return finished;
    }

    TiffReader& reader_;
    const PipelineOptions& options_;
    std::once_flag workStarted_;
    const int pageCount_;
    std::mutex readLock_; // one TIFF handle for all workers
};

} // namespace

void runPagePipeline(TiffReader& reader, const PipelineOptions& options, const PageSink& deliver) {
    Pipeline(reader, options).run(deliver);
}

} // namespace glyphon
