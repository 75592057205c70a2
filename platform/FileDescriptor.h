#pragma once
// Open files as the system hands them out (descriptors), with their one
// owner, and the few things the programs do with them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Owns one descriptor and closes it when it goes. Closing on the way out
// never changes errno, so an error report made after a failed call still
// names that failure.
class FileDescriptor {
  public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes the descriptor held (a failure goes unnoticed) and takes `fd`.
    void reset(int fd = -1) noexcept;
    // Closes now, for callers that must see a failed close (data not
    // written after all): false with errno set. The descriptor is gone
    // either way. Nothing held counts as success.
    bool close() noexcept;

  private:
    int fd_ = -1;
};

enum class OpenMode {
    Read,
    ReadWriteCreate, // kept as it is, created when missing
    AppendCreate,    // every write goes to the end, created when missing
    WriteTruncateCreate,
};
// The open(2) flags of a mode, close-on-exec included.
int openFlags(OpenMode mode);
// Opens a file (never inherited by started programs). A created file gets
// `rights` less the umask. Not valid on failure, errno set.
FileDescriptor openFile(const std::string& path, OpenMode mode, unsigned rights = 0666);

// A readable and writable file in `folder` that has no name, so that it
// vanishes with its descriptor whatever way the program ends. Not valid on
// failure, errno set.
FileDescriptor createNamelessFile(const std::string& folder);

// Writes all bytes (at the file position, or at `offset`). False with
// errno set on failure; a device that takes nothing counts as full.
bool writeAll(int fd, const void* data, std::size_t size);
bool writeAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset);
// Reads exactly `size` bytes at `offset`; a file that ends before is EIO.
bool readAllAt(int fd, void* out, std::size_t size, std::uint64_t offset);
// Reads up to `size` bytes at `offset` (an interrupted read is retried): the
// count, 0 at the end, -1 with errno set when the read failed.
long readSomeAt(int fd, void* out, std::size_t size, std::uint64_t offset);

// Reads from the file position to the end of the file into `out`. False
// with errno set on failure.
bool readToEnd(int fd, std::string& out);

// The size of the open file, or nothing when it cannot be examined.
std::optional<std::uint64_t> fileSize(int fd);
// True when `path` names the very file that is open on `fd`.
bool isSameFile(int fd, const std::string& path);

// An exclusive lock on the whole file, shared by nobody on the machine; it
// goes with the last descriptor of the open file, also when its process
// dies. tryLockExclusive does not wait.
bool tryLockExclusive(int fd);
bool lockExclusive(int fd);

} // namespace platform
