/*
 * Owns raw descriptors and moves bytes through them, hiding interrupted calls and, in writeAll,
 * writeAllAt and readAllAt, short transfers too. The openers wrap the system call's result in a
 * FileDescriptor at once, so a -1 becomes an invalid object while errno still holds the reason.
 * The transfer, size and lock functions take a plain int and leave ownership with the caller. The
 * positioned transfers leave the file position alone, whereas writeAll and readToEnd start from it
 * and advance it.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

int FileDescriptor::release() noexcept {
    return std::exchange(fd_, -1);
}

void FileDescriptor::reset(int fd) noexcept {
    if (fd < 0)
        fd = -1;
    // Taking the number already held must not close it, or the object would go on owning a dead
    // descriptor.
    if (fd == fd_)
        return;
    const int saved = errno;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    errno = saved;
}

bool FileDescriptor::close() noexcept {
    if (fd_ < 0)
        return true;
    // Linux frees the descriptor even when close fails (EINTR included):
    // trying again could close another thread's new file.
    return ::close(std::exchange(fd_, -1)) == 0;
}

int openFlags(OpenMode mode) {
    // A terminal that somebody named like one of our files must never
    // become the process's controlling terminal.
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
    case OpenMode::Read:
        flags |= O_RDONLY;
        break;
    case OpenMode::ReadWriteCreate:
        flags |= O_RDWR | O_CREAT;
        break;
    case OpenMode::AppendCreate:
        flags |= O_WRONLY | O_APPEND | O_CREAT;
        break;
    case OpenMode::WriteTruncateCreate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    }
    return flags;
}

FileDescriptor openFile(const std::string& path, OpenMode mode, unsigned rights) {
    return FileDescriptor(::open(path.c_str(), openFlags(mode), static_cast<mode_t>(rights)));
}

// Any failure of the first open leads to the named file, so the errno a caller sees is the one
// from mkostemp.
FileDescriptor createNamelessFile(const std::string& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd)
        return fd;
    // File systems without O_TMPFILE: a named file, unlinked at once.
    std::string name = folder + "/scandor-pages-XXXXXX";
    // mkostemp writes the name it chose over the XXXXXX, so it needs a writable, null-terminated
    // array; the unlink then uses that name.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd.reset(::mkostemp(buffer.data(), O_CLOEXEC));
    if (fd) {
        const int saved = errno;
        ::unlink(buffer.data());
        errno = saved;
    }
    return fd;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        // If 10 bytes are asked for and 6 are taken, the next call writes the remaining 4. After a
        // failure the bytes already written stay in the file.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Moves all `size` bytes at `offset` with pread or pwrite, however many calls
// it takes; a call that moves nothing ends it with `stalled` in errno.
template <class Byte, class Transfer>
bool transferAllAt(Byte* bytes, std::size_t size, std::uint64_t offset, int stalled,
                   Transfer transfer) {
    std::size_t done = 0;
    while (done < size) {
        // Memory and file advance together: with size 10 at offset 100, a first transfer of 6 is
        // followed by one of 4 bytes at offset 106.
        const ssize_t n = transfer(bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = stalled;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool writeAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    return transferAllAt(
        static_cast<const char*>(data), size, offset, ENOSPC,
        [fd](const char* at, std::size_t n, off_t pos) { return ::pwrite(fd, at, n, pos); });
}

bool readAllAt(int fd, void* out, std::size_t size, std::uint64_t offset) {
    // A file that ends before is EIO.
    return transferAllAt(
        static_cast<char*>(out), size, offset, EIO,
        [fd](char* at, std::size_t n, off_t pos) { return ::pread(fd, at, n, pos); });
}

// A short count is handed back as it is, so only 0 tells of the end, not a count below `size`.
long readSomeAt(int fd, void* out, std::size_t size, std::uint64_t offset) {
    ssize_t n;
    do
        n = ::pread(fd, out, size, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

// Appends to what `out` already holds, and after a failure keeps the part read so far.
bool readToEnd(int fd, std::string& out) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<std::uint64_t> fileSize(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool isSameFile(int fd, const std::string& path) {
    struct stat byFd {
    }, byName{};
    // Inode numbers are unique only within one file system, hence the device check. stat follows
    // links, so a link to the open file matches.
    return ::fstat(fd, &byFd) == 0 && ::stat(path.c_str(), &byName) == 0 &&
           byFd.st_ino == byName.st_ino && byFd.st_dev == byName.st_dev;
}

// False also covers a real failure; errno is EWOULDBLOCK when somebody else holds the lock.
bool tryLockExclusive(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool lockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

} // namespace platform
