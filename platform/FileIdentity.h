#pragma once
// Which file a name stands for, beyond its text: two names are the same file
// when device and inode agree, however the paths are spelt (a "/.", a link,
// a bind mount).
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace platform {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    unsigned mode = 0; // permission bits

    bool sameFile(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
    // The same file, neither grown nor shrunk nor written since.
    bool unchanged(const FileIdentity& other) const {
        return sameFile(other) && size == other.size && modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

// The text a job row or a proof keeps of a file: "inode:size:sec.nsec",
// what every client of a share sees alike (no device number).
std::string identityText(const FileIdentity& id);

// The identity of what the path names, links followed; nothing when it
// cannot be examined.
std::optional<FileIdentity> identityOf(const std::string& path);

// The identity of the entry itself (a link is not followed); nothing when
// there is none or it is not a regular file.
std::optional<FileIdentity> identityOfRegularEntry(const std::string& path);

// The same for the entry `name` of the folder open on `folder`.
std::optional<FileIdentity> identityOfRegularEntryAt(int folder, const std::string& name);

// The identity of an open file.
std::optional<FileIdentity> identityOfOpen(int fd);

} // namespace platform
