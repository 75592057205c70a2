#include "ocr/OcrLog.h"

#include "platform/LocaleText.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glyphon {
namespace {

class LockedLogFile {
  public:
    explicit LockedLogFile(const std::string& path) {
        // The file may be rotated by another process between open and lock:
        // keep the lock only on the file that still carries the name.
        for (int attempt = 0; attempt < 5; ++attempt) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (fd_ < 0)
                return;
            if (::flock(fd_, LOCK_EX) == 0) {
                struct stat byFd {
                }, byName{};
                if (::fstat(fd_, &byFd) == 0 && ::stat(path.c_str(), &byName) == 0 &&
                    byFd.st_ino == byName.st_ino && byFd.st_dev == byName.st_dev)
                    return;
            }
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LockedLogFile() {
        if (fd_ >= 0)
            ::close(fd_); // also releases the lock
    }
    LockedLogFile(const LockedLogFile&) = delete;
    LockedLogFile& operator=(const LockedLogFile&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

} // namespace

OcrLog::OcrLog(std::string path, std::string caller, std::size_t limitBytes)
    : path_(std::move(path)), caller_(std::move(caller)), limit_(limitBytes) {}

void OcrLog::write(const std::string& message) {
    std::lock_guard lock(mutex_);
    std::string line = platform::localTimestampNow() + ": ";
    if (!caller_.empty())
        line += caller_ + ": ";
    for (char c : message)
        line += (c == '\n' || c == '\r') ? ' ' : c; // one message, one line
    line += '\n';

    LockedLogFile file(path_);
    if (file.fd() < 0)
        return;
    struct stat st {};
    if (::fstat(file.fd(), &st) == 0 &&
        static_cast<std::size_t>(st.st_size) + line.size() > limit_ && st.st_size > 0) {
        // Still holding the lock of the full file: renaming it is safe, and
        // writers that opened it meanwhile notice the new file by its inode.
        if (std::rename(path_.c_str(), (path_ + ".1").c_str()) == 0) {
            LockedLogFile fresh(path_);
            if (fresh.fd() >= 0 && ::write(fresh.fd(), line.data(), line.size()) < 0)
                return;
            return;
        }
    }
    if (::write(file.fd(), line.data(), line.size()) < 0)
        return; // nowhere left to report it
}

std::string logPathBeside(const std::string& sourcePath, const std::string& fallbackFolder) {
    std::string folder = fallbackFolder;
    if (!sourcePath.empty()) {
        auto slash = sourcePath.find_last_of('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "" : sourcePath.substr(0, slash);
    }
    return folder + "/Glyphon64.log";
}

} // namespace glyphon
