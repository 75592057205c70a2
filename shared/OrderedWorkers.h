#pragma once
// Works through items 0 .. count-1 on several threads and hands the results
// over in item order on the calling thread, as if the items had been done
// one after the other: when an item fails, every item before it is still
// handed over, none after it, and its exception reaches the caller. The
// converter's page rendering and Glyphon64's page recognition both run on it.
//
//   work(item, worker, cancel) -> Result    on a worker thread
//   deliver(item, Result&&)                 on the calling thread, in order
//
// `worker` (0 .. workers(count)-1) names the thread running the item, so that
// callers keep per-thread state (a cloned MuPDF context, a text engine) in a
// vector indexed by it. `cancel` is stopped once the item's result can no
// longer be used (an earlier item failed, or deliver threw); long work polls
// it or hangs a std::stop_callback on it. Results are not held back without
// bound: an item starts only when at most workers(count) items before it are
// still waiting to be handed over, so a document of hundreds of pages holds
// a few pages at a time. With one worker everything runs on the calling
// thread.
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

class OrderedWorkers {
  public:
    // Zero threads counts as one.
    explicit OrderedWorkers(unsigned threads);

    // The threads a run of `count` items uses: never more than there are items.
    unsigned workers(std::size_t count) const;

    // Throws the exception of the earliest failing item, or what deliver
    // threw; the worker threads have ended by then.
    template <class Work, class Deliver>
    void run(std::size_t count, Work&& work, Deliver&& deliver) const;

  private:
    using ErasedWork = std::function<void(std::size_t item, std::size_t worker, std::stop_token)>;
    using ErasedDeliver = std::function<void(std::size_t item)>;

    // Items that may be started but not yet handed over, the one being handed
    // over included: one per worker plus the one in deliver, so that no
    // worker waits while the calling thread is busy delivering.
    std::size_t window(std::size_t count) const { return workers(count) + 1; }
    void runErased(std::size_t count, const ErasedWork& work, const ErasedDeliver& deliver) const;

    unsigned threads_;
};

template <class Work, class Deliver>
void OrderedWorkers::run(std::size_t count, Work&& work, Deliver&& deliver) const {
    using Result = std::invoke_result_t<Work&, std::size_t, std::size_t, std::stop_token>;
    if constexpr (std::is_void_v<Result>) {
        runErased(
            count,
            [&](std::size_t item, std::size_t worker, std::stop_token cancel) {
                work(item, worker, std::move(cancel));
            },
            [&](std::size_t item) { deliver(item); });
    } else {
        // Item i keeps its result in held[i % window] until it is handed over;
        // the window rule guarantees the place is free again by then.
        std::vector<std::optional<Result>> held(window(count));
        runErased(
            count,
            [&](std::size_t item, std::size_t worker, std::stop_token cancel) {
                held[item % held.size()].emplace(work(item, worker, std::move(cancel)));
            },
            [&](std::size_t item) {
                std::optional<Result>& place = held[item % held.size()];
                Result result = std::move(*place);
                place.reset();
                deliver(item, std::move(result));
            });
    }
}
