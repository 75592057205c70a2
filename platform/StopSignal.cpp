#include "platform/StopSignal.h"

#include "platform/Process.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

volatile std::sig_atomic_t stopFlag = 0;

extern "C" void onStopSignal(int) { stopFlag = 1; }

} // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

bool stopRequested() { return stopFlag != 0; }

bool pauseUnlessStopped(int seconds) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + std::chrono::seconds(seconds);
    while (steady_clock::now() < end) {
        if (stopRequested())
            return false;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(milliseconds(100), end - steady_clock::now()));
    }
    return !stopRequested();
}

bool canWatchOthersFiles() {
    if (::geteuid() == 0)
        return true;
    const auto capabilities = ownStatusField("CapEff");
    const unsigned long long effective = capabilities ? std::strtoull(capabilities->c_str(), nullptr, 16) : 0;
    const int capLease = 28;
    return (effective >> capLease) & 1;
}

} // namespace platform
