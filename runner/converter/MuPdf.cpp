/*
 * Sets up the MuPDF contexts of a conversion and routes their memory, locking and messages through
 * the callbacks below. The constructor hands MuPDF the addresses of the block cache and the mutex
 * array, which return as `user` in the allocation and lock callbacks. Errors raised by MuPDF leave
 * as MuError through ThrowCaught.
 */
#include "MuPdf.h"

#include <cstdlib>

namespace {

BlockCache& Cache(void* user) {
    return *static_cast<BlockCache*>(user);
}

// A request of exactly 512 MiB still passes; one byte more gets null, before the cache is asked.
void* CachedMalloc(void* user, size_t size) {
    if (size > MuContext::kMaxSingleAllocation)
        return nullptr;
    if (void* block = Cache(user).take(size))
        return block;
    return std::malloc(size);
}

// Goes past the cache, yet may receive a block that `take` handed out, so the cache must hold only
// std::malloc blocks.
void* CappedRealloc(void*, void* old, size_t size) {
    return size > MuContext::kMaxSingleAllocation ? nullptr : std::realloc(old, size);
}

void CachedFree(void* user, void* block) {
    if (block && !Cache(user).give(block))
        std::free(block);
}

void LockMutex(void* user, int lock) {
    static_cast<std::mutex*>(user)[lock].lock();
}
void UnlockMutex(void* user, int lock) {
    static_cast<std::mutex*>(user)[lock].unlock();
}

void IgnoreMessage(void*, const char*) {}

// Decoded images and other cached objects of the pages being rendered; large
// enough for two colour pages at once, small enough to keep the converter's
// memory near that of the pages in hand.
constexpr size_t kStoreSize = size_t(96) << 20;

} // namespace

[[noreturn]] void ThrowCaught(fz_context* ctx) {
    const char* message = fz_caught_message(ctx);
    throw MuError(message && *message ? message : "unknown MuPDF error");
}

void RunDisplayList(fz_context* ctx, fz_display_list* list, fz_device* device, fz_matrix ctm,
                    fz_rect area, fz_cookie* cookie) {
    MuCall(ctx, [&] {
        fz_run_display_list(ctx, list, device, ctm, area, cookie);
        // Not reached when the run raises an error; the device must still be dropped by its owner.
        fz_close_device(ctx, device);
    });
}

MuContext::MuContext() {
    const fz_alloc_context alloc{&blocks_, CachedMalloc, CappedRealloc, CachedFree};
    const fz_locks_context locks{locks_.data(), LockMutex, UnlockMutex};
    base_.reset(fz_new_context(&alloc, &locks, kStoreSize));
    if (!base_)
        throw MuError("cannot create the MuPDF context");
    fz_set_warning_callback(base_.get(), IgnoreMessage, nullptr);
    fz_set_error_callback(base_.get(), IgnoreMessage, nullptr);
    MuCall(base_.get(), [&] { fz_register_document_handlers(base_.get()); });
}

// `base_` is declared last and so destroyed first, while the cache and mutexes its callbacks use
// still exist.
MuContext::~MuContext() = default;

MuContextPtr MuContext::clone() const {
    MuContextPtr ctx(fz_clone_context(base_.get()));
    if (!ctx)
        throw MuError("cannot clone the MuPDF context");
    return ctx;
}
