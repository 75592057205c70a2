#include "platform/FileSystem.h"

#include "platform/DurableFile.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"
#include "platform/SharedFolderRights.h"
#include "platform/StopSignal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<std::time_t> modificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtime;
}

bool makeDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return isDirectory(path);
}

namespace {

// Reads the folder open on `dir` (which closes it) to its end, sorted by name.
std::vector<DirEntry> readEntries(DIR* dir) {
    std::vector<DirEntry> entries;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        EntryKind kind = EntryKind::Unknown;
        switch (e->d_type) {
        case DT_REG:
            kind = EntryKind::Regular;
            break;
        case DT_DIR:
            kind = EntryKind::Directory;
            break;
        case DT_LNK:
            kind = EntryKind::SymbolicLink;
            break;
        case DT_FIFO:
            kind = EntryKind::Fifo;
            break;
        case DT_SOCK:
            kind = EntryKind::Socket;
            break;
        case DT_CHR:
        case DT_BLK:
            kind = EntryKind::Device;
            break;
        default: {
            // File systems that do not tell the kind in the listing.
            struct stat st {};
            if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                kind = entryKindOfMode(st.st_mode);
            else
                kind = errno == ENOENT ? EntryKind::Missing : EntryKind::Unknown;
        }
        }
        entries.push_back({std::move(name), kind});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace

std::optional<std::vector<DirEntry>> listDirectory(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return std::nullopt;
    return readEntries(dir);
}

std::optional<std::vector<DirEntry>> listOpenDirectory(int folder) {
    // A listing of its own: the caller's descriptor keeps its position and stays open.
    FileDescriptor own(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own)
        return std::nullopt;
    DIR* dir = ::fdopendir(own.get());
    if (!dir)
        return std::nullopt;
    own.release();
    return readEntries(dir);
}

bool removeFileAt(int folder, const std::string& name) {
    return name.find('/') == std::string::npos && ::unlinkat(folder, name.c_str(), 0) == 0;
}

RenameResult renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return RenameResult::Renamed;
    if (errno == EEXIST)
        return RenameResult::TargetExists;
    if (errno == EINVAL || errno == ENOSYS) {
        // File systems without RENAME_NOREPLACE: a hard link fails on an
        // existing target just the same, and is atomic too.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return RenameResult::Renamed;
        }
        return errno == EEXIST ? RenameResult::TargetExists : RenameResult::Failed;
    }
    return RenameResult::Failed;
}

namespace {

// Copies the bytes of `in` to `out` at the same offsets, leaving the holes
// of a sparse file as holes (a 1 GiB file of nothing stays nothing).
bool copyData(int in, int out, std::uint64_t size, std::vector<char>& buffer, bool& readFailed) {
    off_t at = 0;
    const auto end = static_cast<off_t>(size);
    while (at < end) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // only a hole up to the end
            data = at; // no hole support: copy everything
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > end)
            hole = end;
        for (off_t pos = data; pos < hole;) {
            // A stop abandons the copy; its temporary file goes with it.
            if (stopRequested()) {
                errno = ECANCELED;
                return false;
            }
            const size_t want =
                static_cast<size_t>(std::min<off_t>(hole - pos, static_cast<off_t>(buffer.size())));
            const ssize_t n = ::pread(in, buffer.data(), want, pos);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = EIO; // shrunk while being copied
                readFailed = true;
                return false;
            }
            if (!writeAllAt(out, buffer.data(), static_cast<size_t>(n),
                            static_cast<std::uint64_t>(pos)))
                return false;
            pos += n;
        }
        at = hole;
    }
    return ::ftruncate(out, end) == 0;
}

} // namespace

bool copyOpenFileDurably(int source, const std::string& sourceName, const std::string& target,
                         std::string& error) {
    auto fail = [&](const std::string& what) {
        error = what + ": " + std::strerror(errno);
        return false;
    };
    struct stat st {};
    if (::fstat(source, &st) != 0)
        return fail("cannot examine " + sourceName);

    // Never more rights than the original: a copy must not let anybody read
    // what the original kept from them, and no fewer for the people of the
    // share than it gave them, whatever the service's umask.
    DurableFile out(target, CopyTemporaryPrefix, rightsOfCopy(st.st_mode),
                    DurableFile::StopSignals::Ignore, DurableFile::Umask::Ignored);
    if (!out)
        return fail("cannot create a file in " + folderOf(target));
    std::vector<char> buffer(1 << 20);
    bool readFailed = false;
    if (!copyData(source, out.descriptor(), static_cast<std::uint64_t>(st.st_size), buffer,
                  readFailed))
        return fail((readFailed ? "cannot read " + sourceName : "cannot write " + target));
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.descriptor(), times);
    if (!out.flush())
        return fail("cannot flush " + target);
    if (!out.close())
        return fail("cannot close " + target);
    switch (out.commit()) {
    case RenameResult::Renamed:
        return true;
    case RenameResult::TargetExists:
        error = target + " exists";
        return false;
    case RenameResult::Failed:
        break;
    }
    return fail("cannot name " + target);
}

bool sameContents(int fa, const std::string& b) {
    // Only a regular file of that very name counts: a link there could name
    // the original itself, which is no copy of it.
    const OpenedFile other = openRegularFile(b);
    const FileDescriptor& fb = other.fd;
    if (fa < 0 || !fb)
        return false;
    struct stat sa {
    }, sb{};
    if (::fstat(fa, &sa) != 0 || ::fstat(fb.get(), &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (off_t at = 0; at < sa.st_size;) {
        const ssize_t na = ::pread(fa, ba.data(), ba.size(), at);
        if (na <= 0)
            return false;
        if (!readAllAt(fb.get(), bb.data(), static_cast<size_t>(na),
                       static_cast<std::uint64_t>(at)))
            return false;
        if (std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0)
            return false;
        at += na;
    }
    return true;
}

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (dir)
        ::fsync(dir.get());
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool mayChangeEntriesIn(const std::string& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool mayExecute(const std::string& path) {
    return isFile(path) && ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

bool mayRemoveEntry(const std::string& path) {
    const std::string folder = folderOf(path);
    if (!mayChangeEntriesIn(folder))
        return false;
    struct stat dir {
    }, entry{};
    if (::stat(folder.c_str(), &dir) != 0 || ::lstat(path.c_str(), &entry) != 0)
        return false;
    const uid_t me = ::geteuid();
    return !(dir.st_mode & S_ISVTX) || me == 0 || entry.st_uid == me || dir.st_uid == me;
}

bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string executablePath() {
    std::vector<char> buffer(PATH_MAX + 1);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

bool isFileInUse(const std::string& path) {
    // Only a writer makes renaming aside unsafe; a reader keeps reading the
    // renamed file, and a file without write permission is renamed like any
    // other. The name is never followed: a link or a device in its place is
    // renamed aside, never opened.
    const OpenedFile file = openRegularFile(path);
    return file.fd && isOpenForWriting(file.fd.get()).value_or(false);
}

} // namespace platform
