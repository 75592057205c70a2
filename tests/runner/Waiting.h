#pragma once
// Waiting for a runner that works on its own time, and counting its lines.
#include <chrono>
#include <string>
#include <thread>

// How often `part` stands in `text`.
inline size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Asks `done` every `step` until it is true or `timeout` has passed.
template <class Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    for (auto deadline = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(step))
        if (done())
            return true;
    return done();
}
