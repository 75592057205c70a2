// ScandorRender: renders one PDF for the runner, apart from it, so that a
// document that takes for ever, eats memory or crashes its parser costs
// only this process. The runner hands over the open PDF as descriptor 3, a
// pipe as descriptor 4 and the request as arguments (RenderProtocol.h).
//
// The process gives up every right first (no new privileges, no
// capabilities), then forks the worker that renders, under the address
// space limit and the time budget of the request, and stays behind as its
// supervisor: whatever becomes of the worker (a result, a crash, a kill),
// exactly one result goes back to the runner. Both end with the runner.
#include "platform/Confinement.h"
#include "platform/FileDescriptor.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"
#include "runner/render/RenderDocument.h"
#include "runner/render/RenderProtocol.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void Send(int fd, const TRenderResult& result) {
    const std::string bytes = EncodeResult(result);
    platform::writeAll(fd, bytes.data(), bytes.size());
}

TRenderResult Failure(RenderKind kind, const std::string& message) {
    TRenderResult result;
    result.kind = kind;
    result.message = message;
    return result;
}

// The budget of the whole document once `pagesBegun` pages have begun: the
// setting, or 60 s and 2 s for each page, never more than the page limit
// for each page.
long BudgetSeconds(const TRenderRequest& request, int pagesBegun) {
    if (request.renderTimeLimit > 0)
        return request.renderTimeLimit;
    const long pages = std::max(1, pagesBegun);
    return std::min(60 + 2 * pages, static_cast<long>(request.pageTimeLimit) * pages);
}

// In the worker: renders, and ends the rendering the moment its budget is
// spent, with that as its result.
[[noreturn]] void Work(const TRenderRequest& request, int out) {
    if (request.memoryLimitMiB > 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizer's shadow memory alone is more than any limit.
        platform::limitAddressSpace(request.memoryLimitMiB << 20);
#endif
    }
    std::atomic<int> pagesBegun{0};
    std::atomic<bool> sent{false};
    const auto sendOnce = [&](const TRenderResult& result) {
        if (!sent.exchange(true))
            Send(out, result);
    };
    const auto start = std::chrono::steady_clock::now();
    try {
        std::jthread watch([&](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                const long budget = BudgetSeconds(request, pagesBegun.load());
                if (std::chrono::steady_clock::now() - start > std::chrono::seconds(budget)) {
                    sendOnce(Failure(RenderKind::Document, "Rendering over its time limit of " +
                                                               std::to_string(budget) + " s"));
                    ::_exit(0);
                }
            }
        });
        sendOnce(RenderDocument(platform::descriptorPath(RenderInputDescriptor), request,
                                [&] { ++pagesBegun; }));
    } catch (const std::bad_alloc&) {
        sendOnce(Failure(RenderKind::Document, "Rendering over its memory limit of " +
                                                   std::to_string(request.memoryLimitMiB) +
                                                   " MiB"));
    } catch (const std::system_error& e) {
        // The watchdog's own thread, under the limit.
        sendOnce(Failure(request.memoryLimitMiB > 0 ? RenderKind::Document : RenderKind::Other,
                         std::string(e.what()) + " (memory limit " +
                             std::to_string(request.memoryLimitMiB) + " MiB)"));
    } catch (const std::exception& e) {
        sendOnce(Failure(RenderKind::Other, e.what()));
    }
    ::_exit(0);
}

// What the worker said, or what became of it when it said nothing.
TRenderResult Supervise(const TRenderRequest& request) {
    int inner[2];
    if (::pipe2(inner, O_CLOEXEC) != 0)
        return Failure(RenderKind::Other, std::string("Renderer: ") + std::strerror(errno));
    const long supervisor = platform::currentProcessId();
    const pid_t worker = ::fork();
    if (worker < 0)
        return Failure(RenderKind::Other, std::string("Renderer: ") + std::strerror(errno));
    if (worker == 0) {
        ::close(inner[0]);
        // The runner's pipe stays open here, unwritten: it ends only once
        // the worker is gone too, so that nothing writes into the cache
        // after the runner has seen it end.
        if (!platform::endWithParent(supervisor))
            ::_exit(1);
        Work(request, inner[1]);
    }
    ::close(inner[1]);
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inner[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(inner[0]);
    int status = 0;
    while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
    }
    if (auto result = DecodeResult(bytes))
        return *result;
    // A crash is the document's doing: its parser met something it could
    // not take, and would again.
    if (WIFSIGNALED(status))
        return Failure(RenderKind::Document,
                       std::string("Rendering crashed: ") + ::strsignal(WTERMSIG(status)));
    return Failure(RenderKind::Document, "Rendering ended with status " +
                                             std::to_string(WEXITSTATUS(status)) +
                                             " without a result");
}

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    const auto request = DecodeRequest(std::vector<std::string>(argv + 1, argv + argc));
    if (!request) {
        Send(RenderResultDescriptor,
             Failure(RenderKind::Other, "Renderer: request not understood"));
        return 2;
    }
    // A runner that is gone wants nothing rendered any more. Its number is
    // its own word: in a process namespace of its own it may well be 1.
    if (!platform::endWithParent(request->parentPid))
        return 1;
    // Nothing is parsed with more rights than the files need.
    std::string error;
    if (!platform::dropPrivileges(error)) {
        Send(RenderResultDescriptor, Failure(RenderKind::Other, "Renderer not confined: " + error));
        return 1;
    }
    Send(RenderResultDescriptor, Supervise(*request));
    return 0;
}
