/*
 * Keeps page records in memory and their coded strips in a spill file, reached through offset and
 * size.
 */
#include "PageStore.h"

PageStore::PageStore(const std::string& folder) : spill_(folder) {}

StripRef PageStore::spill(const uint8_t* data, size_t size) {
    return StripRef{spill_.append(data, size), size};
}

void PageStore::read(const StripRef& strip, std::vector<uint8_t>& buffer) const {
    buffer.resize(strip.size);
    spill_.read(strip.offset, buffer.data(), buffer.size());
}

uint64_t PageStore::codedBytes() const {
    uint64_t total = 0;
    // Strips of removed pages no longer count, though removal leaves their bytes in the file.
    for (const StoredPage& page : pages_)
        for (const StripRef& strip : page.strips)
            total += strip.size;
    return total;
}
