#include "SpillFile.h"

#include <cerrno>
#include <cstring>

#include "converter/ConverterError.h"

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw ConverterError(what + ": " + std::strerror(error));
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
    room_.claim(size);
    uint64_t offset;
    {
        std::lock_guard guard(lock_);
        offset = end_;
        end_ += size;
    }
    if (!platform::writeAllAt(file_.get(), data, size, offset))
        Fail("Cannot write the page cache", errno);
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
