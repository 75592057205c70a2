/*
 * Checks that PageSlots admits as many holders as it has slots, among threads and among processes,
 * through lock files in a folder. The tests with a waiter follow one pattern: a second thread asks
 * for the only slot, an atomic flag tells when it got it, and the flag must stay unset until the
 * holder is gone.
 */
#include "ocr/PageSlots.h"

#include "TempFolder.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using glyphon::PageSlots;
using namespace std::chrono_literals;

namespace {
// Waits until `flag` is set, at most `limit`.
bool becomes(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!flag && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    // Read again after the loop, so a flag set just at the deadline still counts.
    return flag;
}
} // namespace

TEST(PageSlotsTest, AsManyHoldersAsSlots) {
    TempFolder tmp;
    PageSlots slots(tmp.root(), 2);
    auto a = slots.acquire();
    auto b = slots.acquire();
    EXPECT_TRUE(a.held());
    EXPECT_TRUE(b.held());
    EXPECT_TRUE(tmp.exists("Glyphon64-slot-0.lock"));
    EXPECT_TRUE(tmp.exists("Glyphon64-slot-1.lock"));
}

TEST(PageSlotsTest, WaiterGetsTheSlotWhenItIsGivenBack) {
    TempFolder tmp;
    PageSlots slots(tmp.root(), 1);
    std::optional<PageSlots::Slot> first = slots.acquire();
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        auto slot = slots.acquire();
        got = slot.held();
    });
    EXPECT_FALSE(becomes(got, 300ms)) << "took a slot that was held";
    first.reset();
    EXPECT_TRUE(becomes(got, 10s));
    waiter.join();
}

TEST(PageSlotsTest, SlotOfAProcessThatDiedIsFree) {
    TempFolder tmp;
    PageSlots slots(tmp.root(), 1);
    // The child writes one byte once it has acquired, so the parent's waiter cannot reach the slot
    // first.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        auto slot = slots.acquire();
        (void)!::write(ready[1], "x", 1);
        ::pause(); // killed while holding the slot
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::atomic<bool> got{false};
    std::thread waiter([&] { got = slots.acquire().held(); });
    // SIGKILL runs no destructor in the child, so the slot comes free without the holder's help.
    EXPECT_FALSE(becomes(got, 200ms));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(becomes(got, 10s));
    waiter.join();
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(PageSlotsTest, FolderWithoutRightsRunsUnlimited) {
    PageSlots slots("/nonexistent/folder", 1);
    EXPECT_FALSE(slots.acquire().held());
}
