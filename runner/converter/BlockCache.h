#pragma once
// Large blocks that MuPDF freed, kept for its next page: pixmaps of a page
// size come and go with every page, and fresh memory from the system costs
// a page fault every 4 KiB, which took a fifth of a colour page's time.
// Bounded, and given back when the conversion ends. Thread-safe.
#include <cstddef>
#include <map>
#include <mutex>

class BlockCache {
  public:
    BlockCache() = default;
    ~BlockCache();
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    // A kept block of at least `size` bytes, or nullptr.
    void* take(size_t size);
    // Keeps `block` (from malloc) when it is large and there is room.
    bool give(void* block);

  private:
    static constexpr size_t kMinBlock = size_t(1) << 20;
    static constexpr size_t kMaxBlocks = 6;
    static constexpr size_t kMaxHeld = size_t(160) << 20;
    std::mutex lock_;
    std::multimap<size_t, void*> free_;
    size_t held_ = 0;
};
