#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
EntryKind entryKindOfMode(unsigned mode) {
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

EntryKind entryKindOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return EntryKind::Missing;
    return entryKindOfMode(st.st_mode);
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

namespace {

// Opens without following a link and without blocking (a FIFO must not
// stall the caller), and keeps the descriptor only for a regular file, with
// blocking reads again. `kind` says what the name turned out to be.
FileDescriptor openPlainFile(const std::string& path, int flags, unsigned rights, EntryKind& kind) {
    FileDescriptor fd(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                             static_cast<mode_t>(rights)));
    if (!fd) {
        const int error = errno;
        kind = error == ELOOP ? EntryKind::SymbolicLink : entryKindOf(path);
        if (kind == EntryKind::Regular && error == ENOENT)
            kind = EntryKind::Missing;
        errno = error;
        return {};
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        kind = EntryKind::Unknown;
        return {};
    }
    kind = entryKindOfMode(st.st_mode);
    if (kind != EntryKind::Regular) {
        errno = EINVAL;
        return {};
    }
    const int current = ::fcntl(fd.get(), F_GETFL);
    if (current < 0 || ::fcntl(fd.get(), F_SETFL, current & ~O_NONBLOCK) != 0)
        return {};
    return fd;
}

} // namespace

OpenedFile openRegularFile(const std::string& path) {
    OpenedFile file;
    // Opening a device can have effects of its own (a tape rewinds), so
    // only a name that looks like a regular file is opened at all; the
    // descriptor is checked again, since the name may change in between.
    file.kind = entryKindOf(path);
    if (file.kind != EntryKind::Regular)
        return file;
    file.fd = openPlainFile(path, openFlags(OpenMode::Read), 0, file.kind);
    if (!file.fd) {
        file.error = errno;
        return file;
    }
    file.identity = *identityOfOpen(file.fd.get());
    return file;
}

FileDescriptor openPrivateFile(const std::string& path, OpenMode mode) {
    EntryKind kind = EntryKind::Missing;
    return openPlainFile(path, openFlags(mode), 0600, kind);
}

std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::optional<bool> isOpenForWriting(int fd) {
    // A read lease is refused exactly while some descriptor on the machine
    // has the file open for writing.
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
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
