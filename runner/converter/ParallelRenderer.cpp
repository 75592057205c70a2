#include "ParallelRenderer.h"

#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ConverterError.h"
#include "RenderWatchdog.h"

namespace {

// The message of the exception in flight, for a page that failed.
std::string Describe(int index, bool expired, std::chrono::milliseconds limit) {
    if (expired)
        return "Rendering page " + std::to_string(index + 1) + " took longer than " +
               (limit.count() % 1000 ? std::to_string(limit.count()) + " ms"
                                     : std::to_string(limit.count() / 1000) + " s");
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "Out of memory rendering page " + std::to_string(index + 1);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// What the threads share while a document renders.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    int next = 0;           // the next page to take
    int failedAt = INT_MAX; // the first page known to have failed
    std::string failure;    // its message
    std::map<int, RenderedPage> finished;
    std::vector<int> inHand; // page of each slot, -1 when idle
    unsigned running = 0;
};

} // namespace

ParallelRenderer::ParallelRenderer(const MuContext& mu, unsigned threads,
                                   std::chrono::milliseconds pageLimit)
    : mu_(mu), threads_(threads == 0 ? 1 : threads), pageLimit_(pageLimit) {}

void ParallelRenderer::run(int count, const Job& job, const Deliver& deliver) const {
    const unsigned threads =
        std::min<unsigned>(threads_, static_cast<unsigned>(std::max(count, 1)));
    RenderWatchdog watchdog(threads, pageLimit_);

    if (threads == 1) {
        MuContextPtr ctx = mu_.clone();
        for (int index = 0; index < count; ++index) {
            fz_cookie cookie{};
            watchdog.start(0, &cookie);
            RenderedPage page;
            try {
                page = job(ctx.get(), index, &cookie);
            } catch (...) {
                const bool expired = watchdog.stop(0);
                throw ConverterError(Describe(index, expired, pageLimit_));
            }
            watchdog.stop(0);
            deliver(index, std::move(page));
        }
        return;
    }

    Shared shared;
    shared.inHand.assign(threads, -1);
    shared.running = threads;

    auto work = [&](size_t slot, MuContextPtr ctx) {
        for (;;) {
            int index;
            {
                std::lock_guard guard(shared.lock);
                if (shared.next >= count || shared.next > shared.failedAt)
                    break;
                index = shared.next++;
                shared.inHand[slot] = index;
            }
            fz_cookie cookie{};
            watchdog.start(slot, &cookie);
            try {
                RenderedPage page = job(ctx.get(), index, &cookie);
                watchdog.stop(slot);
                std::lock_guard guard(shared.lock);
                shared.finished.emplace(index, std::move(page));
            } catch (...) {
                const bool expired = watchdog.stop(slot);
                std::string message = Describe(index, expired, pageLimit_);
                std::lock_guard guard(shared.lock);
                if (index < shared.failedAt) {
                    shared.failedAt = index;
                    shared.failure = std::move(message);
                    // Pages after the failing one are of no use any more.
                    for (size_t other = 0; other < shared.inHand.size(); ++other)
                        if (shared.inHand[other] > index)
                            watchdog.abort(other);
                }
            }
            std::lock_guard guard(shared.lock);
            shared.inHand[slot] = -1;
            shared.changed.notify_all();
        }
        std::lock_guard guard(shared.lock);
        --shared.running;
        shared.changed.notify_all();
    };

    {
        std::vector<MuContextPtr> contexts;
        for (unsigned i = 0; i < threads; ++i)
            contexts.push_back(mu_.clone());
        std::vector<std::jthread> workers;
        // Should handing over fail, stop the threads before they are joined.
        struct StopOnExit {
            Shared& shared;
            RenderWatchdog& watchdog;
            bool armed = true;
            ~StopOnExit() {
                if (!armed)
                    return;
                {
                    std::lock_guard guard(shared.lock);
                    shared.failedAt = -1;
                }
                watchdog.abortAll();
            }
        } stopOnExit{shared, watchdog};
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back(work, size_t(i), std::move(contexts[i]));

        int delivered = 0;
        std::unique_lock guard(shared.lock);
        for (;;) {
            shared.changed.wait(guard, [&] {
                return shared.finished.count(delivered) || delivered >= shared.failedAt ||
                       shared.running == 0;
            });
            auto found = shared.finished.find(delivered);
            if (found != shared.finished.end() && delivered < shared.failedAt) {
                RenderedPage page = std::move(found->second);
                shared.finished.erase(found);
                guard.unlock();
                deliver(delivered, std::move(page));
                ++delivered;
                guard.lock();
                continue;
            }
            if (delivered >= shared.failedAt || shared.running == 0)
                break;
        }
        guard.unlock();
        stopOnExit.armed = false;
    } // the workers are joined here
    if (shared.failedAt != INT_MAX)
        throw ConverterError(shared.failure);
}
