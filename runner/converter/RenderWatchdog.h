#pragma once
// Abandons a page that takes too long: MuPDF checks its cookie's abort flag
// while it interprets and draws, and this watchdog raises the flag once the
// page's time is up. One slot per render thread.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <mupdf/fitz.h>

class RenderWatchdog {
  public:
    using Clock = std::chrono::steady_clock;

    RenderWatchdog(size_t slots, std::chrono::milliseconds limit);
    ~RenderWatchdog();
    RenderWatchdog(const RenderWatchdog&) = delete;
    RenderWatchdog& operator=(const RenderWatchdog&) = delete;

    // The page in `slot` starts now, on `cookie`.
    void start(size_t slot, fz_cookie* cookie);
    // The page in `slot` is over; true when its time had run out.
    bool stop(size_t slot);
    // Abandons the page in `slot` (if any) or in every slot.
    void abort(size_t slot);
    void abortAll();
    std::chrono::milliseconds limit() const { return limit_; }

  private:
    struct Slot {
        fz_cookie* cookie = nullptr;
        Clock::time_point deadline;
        bool expired = false;
    };
    void watch(std::stop_token stop);

    std::chrono::milliseconds limit_;
    std::mutex lock_;
    std::condition_variable_any wake_;
    std::vector<Slot> slots_;
    std::jthread thread_;
};
