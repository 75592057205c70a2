#pragma once
// The converter's ordered list of pages, index 0 first. Pages arrive already
// coded as TIFF strips; the strips go to a spill file at once and only a few
// numbers per page stay in memory, whatever the page count.
#include <string>
#include <vector>

#include "SpillFile.h"
#include "StoredPage.h"

class PageStore {
  public:
    // The spill file is made in `folder`. Throws ConverterError.
    explicit PageStore(const std::string& folder);

    // Puts coded bytes into the spill file; thread-safe. Throws ConverterError.
    StripRef spill(const uint8_t* data, size_t size);
    // Reads a strip back into `buffer` (resized). Throws ConverterError.
    void read(const StripRef& strip, std::vector<uint8_t>& buffer) const;

    void append(StoredPage page) { pages_.push_back(std::move(page)); }
    void remove(size_t index) { pages_.erase(pages_.begin() + static_cast<ptrdiff_t>(index)); }
    size_t count() const { return pages_.size(); }
    const StoredPage& page(size_t index) const { return pages_.at(index); }
    // Bytes of all coded strips of the pages still in the store.
    uint64_t codedBytes() const;

  private:
    SpillFile spill_;
    std::vector<StoredPage> pages_;
};
