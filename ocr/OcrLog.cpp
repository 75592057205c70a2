#include "ocr/OcrLog.h"

#include "platform/FileDescriptor.h"
#include "platform/LocaleText.h"
#include "platform/RegularFile.h"
#include "shared/LogText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace glyphon {
namespace {

// The log, opened and locked; the lock goes with the descriptor.
platform::FileDescriptor openLocked(const std::string& path) {
    // The file may be rotated by another process between open and lock:
    // keep the lock only on the file that still carries the name.
    for (int attempt = 0; attempt < 5; ++attempt) {
        platform::FileDescriptor fd =
            platform::openPrivateFile(path, platform::OpenMode::AppendCreate);
        if (!fd)
            return fd;
        if (platform::lockExclusive(fd.get()) && platform::isSameFile(fd.get(), path))
            return fd;
    }
    return {};
}

} // namespace

OcrLog::OcrLog(std::string path, std::string caller, std::size_t limitBytes)
    : path_(std::move(path)), caller_(EscapeControlCharacters(std::move(caller))),
      limit_(limitBytes) {}

std::optional<std::string> OcrLog::check() const {
    platform::FileDescriptor fd =
        platform::openPrivateFile(path_, platform::OpenMode::AppendCreate);
    if (!fd) {
        if (errno == ELOOP)
            return "the log " + shownName(path_) + " is a symbolic link";
        if (errno == EINVAL)
            return "the log " + shownName(path_) + " is not a plain file";
        return "cannot open the log " + shownName(path_) + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

void OcrLog::write(const std::string& message) {
    std::lock_guard lock(mutex_);
    std::string line = platform::localTimestampNow() + ": ";
    if (!caller_.empty())
        line += caller_ + ": ";
    // One message, one line: the program's own line breaks become spaces;
    // names arrive escaped (shownName), and whatever else slipped through
    // is escaped here.
    std::string flat = message;
    for (char& c : flat)
        if (c == '\n' || c == '\r')
            c = ' ';
    line += EscapeControlCharacters(flat);
    line += '\n';

    platform::FileDescriptor file = openLocked(path_);
    if (!file)
        return;
    const auto size = platform::fileSize(file.get());
    if (size && *size + line.size() > limit_ && *size > 0) {
        // Still holding the lock of the full file: renaming it is safe, and
        // writers that opened it meanwhile notice the new file by its inode.
        if (std::rename(path_.c_str(), (path_ + ".1").c_str()) == 0) {
            platform::FileDescriptor fresh = openLocked(path_);
            if (fresh)
                platform::writeAll(fresh.get(), line.data(), line.size());
            return;
        }
    }
    // A failure has nowhere left to be reported.
    platform::writeAll(file.get(), line.data(), line.size());
}

std::string shownName(const std::string& name) {
    return EscapeControlCharacters(name);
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
