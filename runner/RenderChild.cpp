#include "runner/RenderChild.h"

#include "platform/Process.h"
#include "shared/ClientRoutines.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

std::string RenderProgramPath() {
    return StripTrailingBackslash(GetProgramDir()) + "/" + RenderProgramName;
}

TRenderChild::TRenderChild(const std::string& program, int input, const TRenderRequest& request,
                           std::chrono::seconds backstop)
    : deadline_(std::chrono::steady_clock::now() + backstop), backstop_(backstop) {
    int ends[2];
    // Close-on-exec both: only the rendering program gets the writing end,
    // so that the pipe ends when it does, not when some OCR program does.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("Renderer not started: ") + std::strerror(errno));
    pipe_.reset(ends[0]);
    platform::FileDescriptor writing(ends[1]);
    ::fcntl(pipe_.get(), F_SETFL, ::fcntl(pipe_.get(), F_GETFL) | O_NONBLOCK);
    const auto pid =
        platform::startChild(program, EncodeRequest(request), std::nullopt, {input, writing.get()});
    if (!pid)
        throw std::runtime_error("Renderer not started: " + program + " (" +
                                 std::strerror(errno ? errno : ENOENT) + ")");
    pid_ = *pid;
    processStart_ = platform::processStartTime(pid_).value_or(0);
}

TRenderChild::~TRenderChild() {
    if (!result_)
        End();
}

namespace {

// The most a rendering's result may take: its notes are a line for a page
// at most, and a document has at most 5000 pages.
constexpr std::size_t MostResultBytes = 4u << 20;

} // namespace

void TRenderChild::Finish(TRenderResult result) {
    result_ = std::move(result);
    pipe_.reset();
    // Collected here unless the job check collected it first.
    platform::collectChild(pid_);
}

void TRenderChild::Kill() {
    // Only the very process started here: once collected elsewhere, its
    // number may stand for another.
    if (!result_ && processStart_ != 0 && platform::processStartTime(pid_) == processStart_)
        platform::endProcessGroup(pid_);
}

void TRenderChild::End() {
    if (result_)
        return;
    Kill();
    // Gone only once the pipe ends, which every process of the rendering
    // holds: until then one may still write a cache file. A moment, not
    // more, for a process the kill did not reach.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
         std::chrono::steady_clock::now() < until;) {
        pollfd wait{pipe_.get(), POLLIN, 0};
        ::poll(&wait, 1, 50);
        char buffer[4096];
        const ssize_t n = ::read(pipe_.get(), buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
    }
    TRenderResult stopped;
    stopped.kind = RenderKind::Stopped;
    stopped.message = "Rendering stopped";
    Finish(stopped);
}

const std::optional<TRenderResult>& TRenderChild::Poll() {
    if (result_)
        return result_;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe_.get(), buffer, sizeof buffer);
        if (n > 0) {
            bytes_.append(buffer, static_cast<std::size_t>(n));
            // A result is a few lines; a renderer that says more than that
            // has been taken over by what it reads, and must not fill the
            // runner's memory with it.
            if (bytes_.size() > MostResultBytes) {
                End();
                result_->kind = RenderKind::Document;
                result_->message = "Renderer said more than a result can hold";
                return result_;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        // The program has ended (or closed its pipe): what it said is all.
        if (auto result = DecodeResult(bytes_)) {
            Finish(*result);
        } else {
            TRenderResult lost;
            lost.kind = RenderKind::Other;
            lost.message = "Renderer ended without a result";
            Finish(lost);
        }
        return result_;
    }
    if (std::chrono::steady_clock::now() > deadline_) {
        End();
        result_->kind = RenderKind::Document;
        result_->message =
            "Rendering over its time limit of " + std::to_string(backstop_.count()) + " s";
    }
    return result_;
}

TRenderResult RenderAndWait(const std::string& program, int input, const TRenderRequest& request,
                            std::chrono::seconds backstop,
                            const std::function<bool()>& stopRequested) {
    try {
        TRenderChild child(program, input, request, backstop);
        while (!child.Poll()) {
            if (stopRequested && stopRequested())
                child.End();
            else {
                pollfd wait{child.Descriptor(), POLLIN, 0};
                ::poll(&wait, 1, 100);
            }
        }
        return *child.Poll();
    } catch (const std::exception& e) {
        TRenderResult failed;
        failed.kind = RenderKind::Other;
        failed.message = e.what();
        return failed;
    }
}
