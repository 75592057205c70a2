#include "SpillFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "ConverterError.h"

namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw ConverterError(what + ": " + std::strerror(error));
}

int OpenNameless(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // File systems without O_TMPFILE: a named file, unlinked at once.
    std::string name = folder + "/scandor-pages-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        Fail("Cannot create the page cache in " + folder, errno);
    ::unlink(buffer.data());
    return fd;
}

} // namespace

SpillFile::SpillFile(const std::string& folder) : fd_(OpenNameless(folder)) {}

SpillFile::~SpillFile() {
    ::close(fd_);
}

uint64_t SpillFile::append(const uint8_t* data, size_t size) {
    uint64_t offset;
    {
        std::lock_guard guard(lock_);
        offset = end_;
        end_ += size;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(fd_, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("Cannot write the page cache", n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    return offset;
}

void SpillFile::read(uint64_t offset, uint8_t* out, size_t size) const {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("Cannot read the page cache", n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
}

uint64_t SpillFile::size() const {
    std::lock_guard guard(lock_);
    return end_;
}
