/*
 * One thread wakes at intervals and raises the abort flag of each cookie whose deadline has
 * passed. start() puts a cookie and its deadline into a slot; stop() takes the cookie out and
 * tells whether its time ran out. Both hold lock_, as the watching thread does when it looks, so
 * it touches no cookie after stop() has returned.
 */
#include "RenderWatchdog.h"

#include <algorithm>
#include <utility>

RenderWatchdog::RenderWatchdog(size_t slots, std::chrono::milliseconds limit)
    : limit_(limit), slots_(slots), thread_([this](std::stop_token stop) { watch(stop); }) {}

RenderWatchdog::~RenderWatchdog() {
    thread_.request_stop();
    thread_.join();
}

void RenderWatchdog::start(size_t slot, fz_cookie* cookie) {
    std::lock_guard guard(lock_);
    slots_.at(slot) = Slot{cookie, Clock::now() + limit_, false};
}

bool RenderWatchdog::stop(size_t slot) {
    std::lock_guard guard(lock_);
    Slot& s = slots_.at(slot);
    s.cookie = nullptr;
    return std::exchange(s.expired, false);
}

// Leaves `expired` alone, so stop() does not report a page cancelled here as out of time.
void RenderWatchdog::abort(size_t slot) {
    std::lock_guard guard(lock_);
    if (slots_.at(slot).cookie)
        slots_[slot].cookie->abort = 1;
}

void RenderWatchdog::abortAll() {
    std::lock_guard guard(lock_);
    for (Slot& slot : slots_)
        if (slot.cookie)
            slot.cookie->abort = 1;
}

void RenderWatchdog::watch(std::stop_token stop) {
    // A 100 ms limit is checked every 26 ms, a 10 s limit every 200 ms; the added 1 ms keeps the
    // period above zero for tiny limits.
    const auto period = std::min<std::chrono::milliseconds>(
        limit_ / 4 + std::chrono::milliseconds(1), std::chrono::milliseconds(200));
    std::unique_lock guard(lock_);
    while (!stop.stop_requested()) {
        wake_.wait_for(guard, stop, period, [] { return false; });
        const auto now = Clock::now();
        for (Slot& slot : slots_)
            if (slot.cookie && now >= slot.deadline) {
                slot.cookie->abort = 1;
                slot.expired = true;
            }
    }
}
