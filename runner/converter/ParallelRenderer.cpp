#include "ParallelRenderer.h"

#include <algorithm>
#include <new>
#include <stop_token>
#include <string>
#include <vector>

#include "RenderWatchdog.h"
#include "converter/ConverterError.h"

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

// Lets the exception in flight pass when it is no fault of the document.
void RethrowIfNotTheDocuments(int index) {
    try {
        throw;
    } catch (const ConverterError& e) {
        if (e.cause() != ConverterError::Cause::Document)
            throw;
    } catch (const std::bad_alloc&) {
        throw ConverterError("Out of memory rendering page " + std::to_string(index + 1),
                             ConverterError::Cause::Memory);
    } catch (...) {
    }
}

} // namespace

ParallelRenderer::ParallelRenderer(const MuContext& mu, unsigned threads,
                                   std::chrono::milliseconds pageLimit)
    : mu_(mu), workers_(threads), pageLimit_(pageLimit) {}

void ParallelRenderer::run(int count, const Job& job, const Deliver& deliver) const {
    const std::size_t pages = static_cast<std::size_t>(std::max(count, 0));
    const unsigned threads = workers_.workers(pages);
    RenderWatchdog watchdog(threads, pageLimit_);
    // Cloned here, not on the workers: the base context serves one thread
    // at a time.
    std::vector<MuContextPtr> contexts;
    for (unsigned i = 0; i < threads; ++i)
        contexts.push_back(mu_.clone());

    workers_.run(
        pages,
        [&](std::size_t item, std::size_t slot, std::stop_token cancel) {
            const int index = static_cast<int>(item);
            fz_cookie cookie{};
            watchdog.start(slot, &cookie);
            // A page after a failed one is abandoned like one out of time.
            std::stop_callback abandon(cancel, [&] { watchdog.abort(slot); });
            try {
                RenderedPage page = job(contexts[slot].get(), index, &cookie);
                watchdog.stop(slot);
                return page;
            } catch (...) {
                const bool expired = watchdog.stop(slot);
                // A failure of our own (a full cache, a stop) keeps its cause:
                // it says nothing about the document.
                if (!expired)
                    RethrowIfNotTheDocuments(index);
                throw ConverterError(Describe(index, expired, pageLimit_));
            }
        },
        [&](std::size_t item, RenderedPage page) {
            deliver(static_cast<int>(item), std::move(page));
        });
}
