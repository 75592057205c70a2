/*
 * Builds a FileIdentity from a path, a folder entry or an open descriptor, with fromStat as the
 * single conversion. The lookups differ in whether links are followed and whether anything but a
 * regular file is turned down.
 */
#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace {
FileIdentity fromStat(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.modifiedSeconds = st.st_mtim.tv_sec;
    id.modifiedNanoseconds = st.st_mtim.tv_nsec;
    // Drops the file type bits: 0100644 becomes 0644.
    id.mode = st.st_mode & 07777;
    return id;
}
} // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> identityOfRegularEntry(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return fromStat(st);
}

// Nanoseconds carry no leading zeros: 12 s and 5 ns give "12.5", so the last part is a count, not
// a decimal fraction.
std::string identityText(const FileIdentity& id) {
    return std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.modifiedSeconds) + "." + std::to_string(id.modifiedNanoseconds);
}

std::optional<FileIdentity> identityOfRegularEntryAt(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return fromStat(st);
}

std::optional<FileIdentity> identityOfOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

} // namespace platform
