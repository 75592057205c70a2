/*
 * Turns stop signals into something ordinary code can poll, in one of two ways. Either a handler
 * sets a flag that the pause functions check between short sleeps, or a handler writes the signal
 * number into a pipe that an event loop reads. Both ways claim the same three signals, so the one
 * installed last replaces the other, and with the pipe in place the flag is no longer set.
 */
#include "platform/StopSignal.h"

#include "platform/Process.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// Nothing sets this back to 0, so once a stop is requested every later pause ends at once.
volatile std::sig_atomic_t stopFlag = 0;

extern "C" void onStopSignal(int) {
    stopFlag = 1;
}

int pipeEnds[2] = {-1, -1};

extern "C" void onStopSignalToPipe(int signal) {
    // The write may change errno while the interrupted code has yet to read its own.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a stop that nobody has taken yet.
    [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = savedErrno;
}

} // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // A closed terminal (SIGHUP) ends the runner as cleanly as a stop.
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

bool stopRequested() {
    return stopFlag != 0;
}

int stopSignalPipe() {
    if (pipeEnds[0] >= 0)
        return pipeEnds[0];
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    // The ends are stored before the handlers are installed, because a signal may arrive at once
    // and its handler writes to pipeEnds[1].
    pipeEnds[0] = ends[0];
    pipeEnds[1] = ends[1];
    struct sigaction action {};
    action.sa_handler = onStopSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    return pipeEnds[0];
}

// Takes one byte per call, so several waiting signals need several calls; an empty pipe fails with
// EAGAIN and gives 0.
int takeStopSignal(int fd) {
    unsigned char number = 0;
    ssize_t got;
    do
        got = ::read(fd, &number, 1);
    while (got < 0 && errno == EINTR);
    return got == 1 ? number : 0;
}

bool pauseUnlessStopped(int seconds) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + std::chrono::seconds(seconds);
    while (steady_clock::now() < end) {
        if (stopRequested())
            return false;
        // The clock is read again here, so the difference may be negative; sleep_for then returns
        // at once.
        std::this_thread::sleep_for(
            std::min<steady_clock::duration>(milliseconds(100), end - steady_clock::now()));
    }
    return !stopRequested();
}

bool pauseUntil(const std::function<int()>& seconds, const std::function<bool()>& wake) {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    auto end = start + std::chrono::seconds(seconds());
    auto nextLook = start + std::chrono::seconds(1);
    for (;;) {
        if (stopRequested())
            return false;
        if (wake && wake())
            return true;
        const auto now = steady_clock::now();
        // Looked at once more when the pause would end at a look, so that a
        // length changed in its last second still counts.
        if (now >= nextLook) {
            // Counted from the start, not from now: a 60-second pause cut to 10 after 30 seconds
            // ends at this look.
            end = start + std::chrono::seconds(seconds());
            nextLook = now + std::chrono::seconds(1);
        }
        if (now >= end)
            return true;
        std::this_thread::sleep_for(
            std::min<steady_clock::duration>({milliseconds(100), end - now, nextLook - now}));
    }
}

bool canWatchOthersFiles() {
    if (::geteuid() == 0)
        return true;
    const auto capabilities = ownStatusField("CapEff");
    // The field is hexadecimal: 10000000 has just bit 28 set and gives true. An unreadable field
    // counts as no capabilities.
    const unsigned long long effective =
        capabilities ? std::strtoull(capabilities->c_str(), nullptr, 16) : 0;
    const int capLease = 28;
    return (effective >> capLease) & 1;
}

} // namespace platform
