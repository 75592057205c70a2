#pragma once
// One rendering in the runner's rendering program (ScandorRender, beside
// the runner): started on an open PDF, watched without blocking, ended at
// once when the runner must go. The runner parses no PDF itself, and no
// document can hold it up: a rendering runs while the runner goes on.
#include "platform/FileDescriptor.h"
#include "runner/render/RenderProtocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// ScandorRender beside the running program.
std::string RenderProgramPath();

class TRenderChild {
  public:
    // Starts `program` on the PDF open on `input`. The program keeps its own
    // time budget; past `backstop` (a budget it failed to keep) it is ended
    // here. Throws std::runtime_error when it cannot be started.
    TRenderChild(const std::string& program, int input, const TRenderRequest& request,
                 std::chrono::seconds backstop);
    ~TRenderChild(); // ends a program still running
    TRenderChild(const TRenderChild&) = delete;
    TRenderChild& operator=(const TRenderChild&) = delete;

    // Reads what the program has said so far, without waiting: the result
    // once it is complete. A program that ended without one gives Other;
    // one over the backstop is ended and gives Document. Throws nothing.
    const std::optional<TRenderResult>& Poll();
    // Ends the program and what it started now, and waits (a second at
    // most) until they are gone; its result is Stopped.
    void End();
    // Only sends the end, so that several renderings end at once.
    void Kill();
    // The pipe to wait on (readable when there is news).
    int Descriptor() const { return pipe_.get(); }

  private:
    void Finish(TRenderResult result);

    long pid_ = 0;
    std::uint64_t processStart_ = 0;
    platform::FileDescriptor pipe_;
    std::string bytes_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::seconds backstop_;
    std::optional<TRenderResult> result_;
};

// Renders in the program and waits for it, looking at `stopRequested`
// every tenth of a second: a stop ends the program and gives Stopped.
// Never throws: a program that cannot be started gives Other.
TRenderResult RenderAndWait(const std::string& program, int input, const TRenderRequest& request,
                            std::chrono::seconds backstop,
                            const std::function<bool()>& stopRequested);
