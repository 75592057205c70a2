#include "OrderedWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

constexpr std::size_t kIdle = static_cast<std::size_t>(-1);

// What the threads of one run share; everything under `lock`.
struct Run {
    Run(std::size_t items, std::size_t workers)
        : failedAt(items), finished(items), inHand(workers, kIdle), cancel(workers) {}

    // Items from here on are neither started nor handed over.
    std::size_t end() const { return abandoned ? 0 : failedAt; }

    // Stops the items in hand from `from` on. The stop callbacks run after
    // the lock is released: they are the callers' code.
    std::vector<std::stop_source> toCancel(std::size_t from) const {
        std::vector<std::stop_source> sources;
        for (std::size_t w = 0; w < inHand.size(); ++w)
            if (inHand[w] != kIdle && inHand[w] >= from)
                sources.push_back(cancel[w]);
        return sources;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0;      // the next item to start
    std::size_t delivered = 0; // items handed over, deliver returned
    std::size_t failedAt;      // the earliest item known to have failed, or count
    std::exception_ptr failure;
    bool abandoned = false; // deliver threw: nothing more is of use
    std::vector<char> finished;
    std::vector<std::size_t> inHand; // the item of each worker, kIdle between items
    std::vector<std::stop_source> cancel;
};

void RequestStop(std::vector<std::stop_source>& sources) {
    for (std::stop_source& source : sources)
        source.request_stop();
}

void Work(Run& run, std::size_t worker, std::size_t window,
          const std::function<void(std::size_t, std::size_t, std::stop_token)>& work) {
    std::unique_lock guard(run.lock);
    for (;;) {
        run.changed.wait(
            guard, [&] { return run.next >= run.end() || run.next < run.delivered + window; });
        if (run.next >= run.end())
            break;
        const std::size_t item = run.next++;
        run.inHand[worker] = item;
        run.cancel[worker] = std::stop_source();
        std::stop_token token = run.cancel[worker].get_token();
        guard.unlock();

        std::exception_ptr failure;
        try {
            work(item, worker, std::move(token));
        } catch (...) {
            failure = std::current_exception();
        }

        std::vector<std::stop_source> later;
        guard.lock();
        run.inHand[worker] = kIdle;
        if (!failure) {
            run.finished[item] = 1;
        } else if (item < run.failedAt) {
            run.failedAt = item;
            run.failure = failure;
            later = run.toCancel(item + 1);
        }
        run.changed.notify_all();
        if (!later.empty()) {
            guard.unlock();
            RequestStop(later);
            guard.lock();
        }
    }
}

} // namespace

OrderedWorkers::OrderedWorkers(unsigned threads) : threads_(std::max(threads, 1u)) {}

unsigned OrderedWorkers::workers(std::size_t count) const {
    return static_cast<unsigned>(std::clamp<std::size_t>(count, 1, threads_));
}

void OrderedWorkers::runErased(std::size_t count, const ErasedWork& work,
                               const ErasedDeliver& deliver) const {
    const std::size_t threads = workers(count);
    if (threads == 1) {
        for (std::size_t item = 0; item < count; ++item) {
            work(item, 0, std::stop_token());
            deliver(item);
        }
        return;
    }

    Run run(count, threads);
    std::exception_ptr deliverFailure;
    {
        std::vector<std::jthread> pool;
        try {
            for (std::size_t w = 0; w < threads; ++w)
                pool.emplace_back(Work, std::ref(run), w, window(count), std::cref(work));

            std::unique_lock guard(run.lock);
            for (std::size_t item = 0;; ++item) {
                run.changed.wait(guard, [&] { return item >= run.end() || run.finished[item]; });
                if (item >= run.end())
                    break;
                guard.unlock();
                deliver(item);
                guard.lock();
                run.delivered = item + 1;
                run.changed.notify_all();
            }
        } catch (...) {
            // Either deliver or starting a thread failed: the workers must not
            // start anything more, and what they have in hand is of no use.
            deliverFailure = std::current_exception();
            std::vector<std::stop_source> running;
            {
                std::lock_guard guard(run.lock);
                run.abandoned = true;
                running = run.toCancel(0);
                run.changed.notify_all();
            }
            RequestStop(running);
        }
    } // the workers are joined here
    if (deliverFailure)
        std::rethrow_exception(deliverFailure);
    if (run.failure)
        std::rethrow_exception(run.failure);
}
