#include "SpillFile.h"

#include <cerrno>
#include <cstring>

#include "converter/ConverterError.h"

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw ConverterError(what + ": " + std::strerror(error), ConverterError::Cause::System);
}

} // namespace

SpillFile::SpillFile(const std::string& folder)
    : file_(platform::createNamelessFile(folder)), room_(folder) {
    if (!file_)
        Fail("Cannot create the page cache in " + folder, errno);
    // A volume already short of room fails before the first page is drawn.
    room_.require(0);
}

uint64_t SpillFile::append(const uint8_t* data, size_t size) {
    // Claim and write under one lock: a look at the volume while another
    // thread's claimed bytes are not yet written would count them as free
    // and let the spill file eat into the reserve. A write into the page
    // cache is short beside the rendering of a strip.
    std::lock_guard guard(lock_);
    room_.claim(size);
    const uint64_t offset = end_;
    if (!platform::writeAllAt(file_.get(), data, size, offset))
        Fail("Cannot write the page cache", errno);
    end_ += size;
    return offset;
}

void SpillFile::read(uint64_t offset, uint8_t* out, size_t size) const {
    if (!platform::readAllAt(file_.get(), out, size, offset))
        Fail("Cannot read the page cache", errno);
}

uint64_t SpillFile::size() const {
    std::lock_guard guard(lock_);
    return end_;
}
