#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace {

EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return EntryKind::Regular;
    if (S_ISDIR(mode))
        return EntryKind::Directory;
    if (S_ISLNK(mode))
        return EntryKind::SymbolicLink;
    if (S_ISFIFO(mode))
        return EntryKind::Fifo;
    if (S_ISSOCK(mode))
        return EntryKind::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return EntryKind::Device;
    return EntryKind::Unknown;
}

} // namespace

EntryKind entryKindOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return EntryKind::Missing;
    return kindOf(st.st_mode);
}

const char* describe(EntryKind kind) {
    switch (kind) {
    case EntryKind::Missing:
        return "missing";
    case EntryKind::Regular:
        return "regular file";
    case EntryKind::Directory:
        return "folder";
    case EntryKind::SymbolicLink:
        return "symbolic link";
    case EntryKind::Fifo:
        return "FIFO";
    case EntryKind::Socket:
        return "socket";
    case EntryKind::Device:
        return "device";
    case EntryKind::Unknown:
        break;
    }
    return "special file";
}

OpenedFile openRegularFile(const std::string& path) {
    OpenedFile file;
    // Opening a device can have effects of its own (a tape rewinds), so
    // only a name that looks like a regular file is opened at all; the
    // descriptor is checked again, since the name may change in between.
    file.kind = entryKindOf(path);
    if (file.kind != EntryKind::Regular)
        return file;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        file.error = errno;
        file.kind = errno == ELOOP ? EntryKind::SymbolicLink : entryKindOf(path);
        if (file.kind == EntryKind::Regular && errno == ENOENT)
            file.kind = EntryKind::Missing;
        return file;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        file.error = errno;
        file.kind = EntryKind::Unknown;
        return file;
    }
    file.kind = kindOf(st.st_mode);
    if (file.kind != EntryKind::Regular)
        return file;
    // Reads of a regular file never block anyway; clear the flag so that
    // nobody reading through the descriptor sees EAGAIN.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    file.identity = *identityOfOpen(fd.get());
    file.fd = std::move(fd);
    return file;
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::optional<bool> isOpenForWriting(int fd) {
    // A read lease is refused exactly while some descriptor on the machine
    // has the file open for writing. It needs a descriptor opened read-only.
    FileDescriptor reader(::open(descriptorPath(fd).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!reader)
        return std::nullopt;
    if (::fcntl(reader.get(), F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(reader.get(), F_SETLEASE, F_UNLCK);
        return false;
    }
    if (errno == EAGAIN || errno == EBUSY)
        return true;
    return std::nullopt;
}

bool stillSameFile(const std::string& path, const FileIdentity& identity) {
    const auto now = identityOfRegularEntry(path);
    return now && now->unchanged(identity);
}

} // namespace platform
