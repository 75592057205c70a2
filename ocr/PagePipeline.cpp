#include "ocr/PagePipeline.h"

#include "ocr/Errors.h"
#include "ocr/ImageEncoder.h"
#include "ocr/Recognizer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace glyphon {
namespace {

struct Finished {
    PdfPage page;
    std::string problem;
};

long long monotonicNanoseconds() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void appendTrace(const std::string& path, int page, long long start, long long end) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    std::string line = std::to_string(::getpid()) + " " + std::to_string(page + 1) + " " +
                       std::to_string(start) + " " + std::to_string(end) + "\n";
    if (::write(fd, line.data(), line.size()) < 0) {
        // diagnostics only
    }
    ::close(fd);
}

class Pipeline {
  public:
    Pipeline(TiffReader& reader, const PipelineOptions& options)
        : reader_(reader), options_(options), pageCount_(reader.pageCount()) {}

    void run(const PageSink& deliver) {
        const int threads = std::clamp(options_.threads, 1, pageCount_);
        {
            std::vector<std::jthread> workers;
            try {
                for (int i = 0; i < threads; ++i)
                    workers.emplace_back([this] { work(); });
                collect(deliver);
            } catch (...) {
                stop();
                throw; // the workers are joined on the way out
            }
        }
    }

  private:
    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    void collect(const PageSink& deliver) {
        for (int index = 0; index < pageCount_; ++index) {
            Finished finished;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return failure_ || done_.count(index); });
                if (failure_)
                    std::rethrow_exception(failure_);
                finished = std::move(done_[index]);
                done_.erase(index);
            }
            deliver(index, std::move(finished.page), finished.problem);
        }
    }

    void work() {
        std::optional<Recognizer> recognizer;
        std::string engineProblem;
        try {
            recognizer.emplace(options_.languageData, options_.languages);
        } catch (const std::exception& e) {
            engineProblem = e.what();
        }
        for (;;) {
            int index;
            PageImage image;
            try {
                std::lock_guard lock(mutex_);
                if (stopped_ || failure_ || next_ >= pageCount_)
                    return;
                index = next_++;
                image = reader_.readPage(index);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            try {
                Finished finished = processPage(index, image, recognizer, engineProblem);
                std::lock_guard lock(mutex_);
                done_.emplace(index, std::move(finished));
                changed_.notify_all();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
        }
    }

    Finished processPage(int index, PageImage& image, std::optional<Recognizer>& recognizer,
                         const std::string& engineProblem) {
        Finished finished;
        PixPtr stored = prepareForStorage(*image.pix);
        image.pix.reset();
        PdfPage& page = finished.page;
        page.geometry = {pixWidth(*stored), pixHeight(*stored), image.xDpi, image.yDpi};
        page.image = encodeImage(*stored, options_.jpegQuality);
        if (!recognizer) {
            finished.problem = engineProblem;
            return finished;
        }
        try {
            PageSlots::Slot slot;
            if (options_.slots)
                slot = options_.slots->acquire();
            long long start = monotonicNanoseconds();
            page.text = recognizer->recognize(*stored, static_cast<int>(std::lround(image.yDpi)),
                                              options_.pageTimeLimit);
            if (!options_.pageTrace.empty())
                appendTrace(options_.pageTrace, index, start, monotonicNanoseconds());
        } catch (const RecognitionError& e) {
            page.text = {};
            finished.problem = e.what();
        }
        return finished;
    }

    void fail(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (!failure_)
            failure_ = error;
        changed_.notify_all();
    }

    TiffReader& reader_;
    const PipelineOptions& options_;
    const int pageCount_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int next_ = 0;
    bool stopped_ = false;
    std::exception_ptr failure_;
    std::map<int, Finished> done_;
};

} // namespace

void runPagePipeline(TiffReader& reader, const PipelineOptions& options, const PageSink& deliver) {
    Pipeline(reader, options).run(deliver);
}

} // namespace glyphon
