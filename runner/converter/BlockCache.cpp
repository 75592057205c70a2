/*
 * Files freed blocks by their usable size, so that take() finds the smallest one that fits. When
 * give() returns true the cache owns the block; after false the caller still has to free it.
 */
#include "BlockCache.h"

#include <cstdlib>
#include <malloc.h>

BlockCache::~BlockCache() {
    for (const auto& [size, block] : free_)
        std::free(block);
}

void* BlockCache::take(size_t size) {
    if (size < kMinBlock)
        return nullptr;
    std::lock_guard guard(lock_);
    // A block a little larger serves as well; much larger would waste it.
    auto it = free_.lower_bound(size);
    // A request for 4 MiB accepts a block of up to 5 MiB.
    if (it == free_.end() || it->first > size + size / 4)
        return nullptr;
    void* block = it->second;
    held_ -= it->first;
    free_.erase(it);
    return block;
}

bool BlockCache::give(void* block) {
    const size_t size = malloc_usable_size(block);
    if (size < kMinBlock)
        return false;
    std::lock_guard guard(lock_);
    if (free_.size() >= kMaxBlocks || held_ + size > kMaxHeld)
        return false;
    free_.emplace(size, block);
    held_ += size;
    return true;
}
