/*
 * Drives OrderedWorkers::run with callbacks that wait for each other through promises, so the
 * critical interleavings are forced and not left to timing. The work callback gets an item, a
 * worker index and a stop token; its result goes to the delivery callback, which runs on the
 * calling thread in item order. The tests check that order, how far work may run ahead of
 * delivery, and what a failure on either side cancels, delivers and throws. State touched by
 * several workers at once is atomic, locked or a promise, while the delivery lists need no lock.
 */
#include "shared/OrderedWorkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough never to be reached unless the engine is broken; the waits
// end on their own signal first.
constexpr auto kGenerous = 30s;

// A type of its own, so a runtime_error from elsewhere cannot pass for the error the test threw.
struct ItemError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the workers did, safe to record from any thread.
class Record {
  public:
    void started(std::size_t item) {
        std::lock_guard guard(lock_);
        started_.insert(item);
    }
    // Returns a copy taken under the lock, which the caller can compare without holding it.
    std::set<std::size_t> startedItems() {
        std::lock_guard guard(lock_);
        return started_;
    }

  private:
    std::mutex lock_;
    std::set<std::size_t> started_;
};

// Waits until `cancel` is stopped, through a stop callback as the converter
// uses it; false when that never happened.
bool AwaitCancellation(const std::stop_token& cancel) {
    // If the stop was already requested, the callback runs inside its own constructor, so an early
    // stop is not missed. It runs at most once, as set_value requires.
    std::promise<void> stopped;
    std::future<void> done = stopped.get_future();
    // Declared after the promise and so destroyed before it. Its destructor waits for a callback
    // running on another thread, which keeps set_value from touching a dead promise.
    std::stop_callback onStop(cancel, [&] { stopped.set_value(); });
    return done.wait_for(kGenerous) == std::future_status::ready;
}

struct OrderCase {
    unsigned threads;
    std::size_t count;
};

TEST(OrderedWorkers, HandsResultsOverInItemOrderOnTheCallingThread) {
    // Covers no items at all, fewer items than threads, and a thread count of 0, where the engine
    // picks the number.
    const OrderCase cases[] = {{1, 0}, {1, 5}, {2, 1}, {2, 9}, {3, 12}, {8, 3}, {0, 4}};
    for (const OrderCase& c : cases) {
        SCOPED_TRACE("threads " + std::to_string(c.threads) + ", items " + std::to_string(c.count));
        const OrderedWorkers workers(c.threads);
        // The number of workers in effect for this count, which need not be the number asked for.
        const std::size_t threads = workers.workers(c.count);
        // Item 0 finishes only after the last item it may run beside, so
        // with several threads the results arrive out of order.
        const std::size_t lastBeside = c.count ? std::min(c.count, threads + 1) - 1 : 0;
        // With 2 workers and 9 items, lastBeside is min(9, 3) - 1 = 2, so item 0 waits until item
        // 2 is done. With no items or just one it is 0 and the promise stays unused.
        std::promise<void> lastDone;
        std::shared_future<void> lastDoneSeen = lastDone.get_future().share();
        std::atomic<std::size_t> delivered{0};
        std::atomic<bool> aheadOfDelivery{false};
        std::set<std::size_t> workerIndices;
        std::mutex indicesLock;
        std::vector<std::size_t> order;
        const auto caller = std::this_thread::get_id();

        workers.run(
            c.count,
            [&](std::size_t item, std::size_t worker, std::stop_token) {
                // With 2 workers and nothing delivered, items 0 to 2 may start; item 3 sets the
                // flag. After item 0 is handed over, the limit moves to 3.
                if (item > delivered.load() + threads)
                    aheadOfDelivery = true;
                {
                    std::lock_guard guard(indicesLock);
                    workerIndices.insert(worker);
                }
                // A single worker would wait here for an item that only it could run, so the wait
                // is left out for one thread.
                if (item == 0 && lastBeside > 0 && threads > 1) {
                    EXPECT_EQ(lastDoneSeen.wait_for(kGenerous), std::future_status::ready);
                }
                if (item == lastBeside && lastBeside > 0)
                    lastDone.set_value();
                // Ten times the index, so a result paired with the wrong item shows up in the
                // delivery.
                return std::to_string(item * 10);
            },
            [&](std::size_t item, std::string result) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(result, std::to_string(item * 10));
                order.push_back(item);
                // Updated before the delivery returns, so items started afterwards are measured
                // against the moved window.
                delivered = item + 1;
            });

        std::vector<std::size_t> expected(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            expected[i] = i;
        EXPECT_EQ(order, expected);
        EXPECT_FALSE(aheadOfDelivery) << "an item started more than a window ahead";
        // Callers can keep one slot of state per worker only if each index stays below workers().
        for (std::size_t worker : workerIndices)
            EXPECT_LT(worker, workers.workers(c.count));
    }
}

TEST(OrderedWorkers, NoMoreThanOneItemPerThreadRunsAheadOfASlowItem) {
    // Two threads: beside a slow item 0, items 1 and 2 may run, item 3 may
    // not until item 0 is handed over.
    const OrderedWorkers workers(2);
    // Item 2 signals that the window is used to the full, item 3 that it was overrun.
    std::promise<void> twoRunning, threeRunning;
    std::future<void> twoRunningSeen = twoRunning.get_future();
    std::future<void> threeRunningSeen = threeRunning.get_future();
    // Written only by the worker of item 0 and read after run has returned, so it needs no lock.
    bool ranAhead = false;
    std::vector<std::size_t> order;

    workers.run(
        20,
        [&](std::size_t item, std::size_t, std::stop_token) {
            if (item == 0) {
                // Waiting for item 2 proves that two items really do pass the slow one; a run that
                // held them back would fail here.
                EXPECT_EQ(twoRunningSeen.wait_for(kGenerous), std::future_status::ready);
                // Nothing may come of this wait; it only gives a runaway
                // worker the time to show itself.
                ranAhead = threeRunningSeen.wait_for(200ms) == std::future_status::ready;
            } else if (item == 2) {
                twoRunning.set_value();
            } else if (item == 3) {
                // Item 3 does run in the end. Its signal counts against the engine only if it
                // comes while item 0 is still waiting.
                threeRunning.set_value();
            }
            return item;
        },
        [&](std::size_t item, std::size_t result) {
            EXPECT_EQ(item, result);
            order.push_back(item);
        });

    EXPECT_FALSE(ranAhead);
    // The count goes with the order check, since a shorter list could be sorted too.
    EXPECT_EQ(order.size(), 20u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(OrderedWorkers, TheEarliestFailingItemWinsAndWhatPrecedesItIsDelivered) {
    // Four threads. Item 3 fails first in time, once item 4 is in hand;
    // item 4 sees that failure as its cancellation, and only then does
    // item 1 fail, while item 0 still runs. Item 1's error is the run's,
    // item 0 before it is handed over, and nothing after item 4 starts.
    const OrderedWorkers workers(4);
    std::promise<void> fourRunning, fourCancelled;
    std::future<void> fourRunningSeen = fourRunning.get_future();
    // Shared, because items 0 and 1 both wait for it.
    std::shared_future<void> fourCancelledSeen = fourCancelled.get_future().share();
    std::atomic<bool> zeroCancelled{false};
    Record record;
    std::vector<std::size_t> order;

    try {
        workers.run(
            12,
            [&](std::size_t item, std::size_t, std::stop_token cancel) {
                record.started(item);
                switch (item) {
                case 0:
                case 1:
                    // Holds items 0 and 1 back until item 4 has seen its stop, so item 3's failure
                    // is already known when either goes on.
                    EXPECT_EQ(fourCancelledSeen.wait_for(kGenerous), std::future_status::ready);
                    if (item == 1)
                        throw ItemError("item 1");
                    // Item 3 has failed by now, but its failure must not reach the token of an
                    // item before it.
                    zeroCancelled = cancel.stop_requested();
                    break;
                case 3:
                    // Item 4 has to be running first. Otherwise the failure would keep it from
                    // starting, and the signal that items 0 and 1 wait for would never come.
                    EXPECT_EQ(fourRunningSeen.wait_for(kGenerous), std::future_status::ready);
                    throw ItemError("item 3");
                case 4:
                    fourRunning.set_value();
                    EXPECT_TRUE(AwaitCancellation(cancel));
                    fourCancelled.set_value();
                    break;
                }
                return item;
            },
            [&](std::size_t item, std::size_t) { order.push_back(item); });
        // Reached only when run returns normally.
        FAIL() << "the failure did not reach the caller";
    } catch (const ItemError& e) {
        EXPECT_STREQ(e.what(), "item 1");
    }
    // Item 2 returns a result as well, but it comes after the failing item 1 and is not handed
    // over.
    EXPECT_EQ(order, std::vector<std::size_t>{0});
    EXPECT_FALSE(zeroCancelled) << "an item before the failure must run to its end";
    EXPECT_EQ(record.startedItems(), (std::set<std::size_t>{0, 1, 2, 3, 4}));
}

TEST(OrderedWorkers, AFailureCancelsTheLaterItemsInHandAndStartsNoMore) {
    const OrderedWorkers workers(2);
    std::promise<void> laterRunning;
    std::future<void> laterRunningSeen = laterRunning.get_future();
    std::atomic<bool> laterCancelled{false};
    Record record;
    std::vector<std::size_t> order;

    EXPECT_THROW(workers.run(
                     50,
                     [&](std::size_t item, std::size_t, std::stop_token cancel) {
                         record.started(item);
                         if (item == 1) {
                             // Item 1 fails only with item 2 in hand, so there is a later item to
                             // cancel.
                             EXPECT_EQ(laterRunningSeen.wait_for(kGenerous),
                                       std::future_status::ready);
                             throw ItemError("item 1");
                         }
                         if (item == 2) {
                             laterRunning.set_value();
                             // Blocks until the failure of item 1 reaches this token, and records
                             // false if it never does.
                             laterCancelled = AwaitCancellation(cancel);
                         }
                         return item;
                     },
                     [&](std::size_t item, std::size_t) { order.push_back(item); }),
                 ItemError);

    EXPECT_TRUE(laterCancelled);
    EXPECT_EQ(order, std::vector<std::size_t>{0});
    // Items 1 and 2 occupy both threads until the failure, so item 3 had no thread before it and
    // must get none after it.
    EXPECT_EQ(record.startedItems(), (std::set<std::size_t>{0, 1, 2}));
}

// With one worker there is no running ahead: each result is handed over before the next item
// starts. The shared event list needs no lock, as both callbacks run on the calling thread.
TEST(OrderedWorkers, OneThreadWorksOnTheCallingThreadItemAfterItem) {
    const OrderedWorkers workers(1);
    const auto caller = std::this_thread::get_id();
    std::vector<std::string> events;

    EXPECT_THROW(workers.run(
                     5,
                     [&](std::size_t item, std::size_t worker, std::stop_token) {
                         EXPECT_EQ(std::this_thread::get_id(), caller);
                         EXPECT_EQ(worker, 0u);
                         events.push_back("work " + std::to_string(item));
                         if (item == 2)
                             throw ItemError("item 2");
                         return item;
                     },
                     [&](std::size_t item, std::size_t) {
                         events.push_back("deliver " + std::to_string(item));
                     }),
                 ItemError);

    // Item 2 throws and so has no delivery, and items 3 and 4 do not appear at all.
    EXPECT_EQ(events,
              (std::vector<std::string>{"work 0", "deliver 0", "work 1", "deliver 1", "work 2"}));
}

TEST(OrderedWorkers, AFailingDeliveryCancelsTheWorkersAndReachesTheCaller) {
    // One thread takes the path on the calling thread, three the path with real workers.
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const OrderedWorkers workers(threads);
        std::promise<void> laterRunning;
        std::future<void> laterRunningSeen = laterRunning.get_future();
        std::atomic<bool> laterCancelled{false};
        std::vector<std::size_t> order;

        try {
            workers.run(
                40,
                [&](std::size_t item, std::size_t, std::stop_token cancel) {
                    // With one thread, item 2 is not reached, since the delivery of item 1 fails
                    // before it.
                    if (item == 2 && threads > 1) {
                        laterRunning.set_value();
                        laterCancelled = AwaitCancellation(cancel);
                    }
                    return item;
                },
                [&](std::size_t item, std::size_t) {
                    order.push_back(item);
                    if (item == 1) {
                        // The wait makes sure a worker is busy when the delivery fails. With one
                        // thread it would block the very thread that has to run item 2.
                        if (threads > 1) {
                            EXPECT_EQ(laterRunningSeen.wait_for(kGenerous),
                                      std::future_status::ready);
                        }
                        // Not an ItemError, so the catch below also shows that the exception's
                        // type survives the way to the caller.
                        throw std::length_error("disk full");
                    }
                });
            FAIL() << "the delivery's failure did not reach the caller";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "disk full");
        }
        // Item 1 is recorded before its delivery throws; nothing may be handed over after it.
        EXPECT_EQ(order, (std::vector<std::size_t>{0, 1}));
        if (threads > 1) {
            EXPECT_TRUE(laterCancelled);
        }
    }
}

// A unique_ptr cannot be copied, so this test stops compiling if run ever copies a result between
// worker and delivery.
TEST(OrderedWorkers, ResultsNeedOnlyBeMovable) {
    const OrderedWorkers workers(3);
    std::vector<int> seen;
    workers.run(
        7,
        [](std::size_t item, std::size_t, std::stop_token) {
            return std::make_unique<int>(static_cast<int>(item));
        },
        [&](std::size_t, std::unique_ptr<int> value) { seen.push_back(*value); });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

} // namespace
