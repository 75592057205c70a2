#include "platform/FileSystem.h"

#include "platform/DurableFile.h"
#include "platform/FileDescriptor.h"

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
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<std::time_t> modificationTime(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtime;
}

bool makeDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return isDirectory(path);
}

std::optional<std::vector<DirEntry>> listDirectory(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<DirEntry> entries;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st{};
            regular = ::fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        entries.push_back({std::move(name), regular});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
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

bool copyFileDurably(const std::string& source, const std::string& target, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = what + ": " + std::strerror(errno);
        return false;
    };
    FileDescriptor in = openFile(source, OpenMode::Read);
    if (!in)
        return fail("cannot open " + source);
    struct stat st{};
    if (::fstat(in.get(), &st) != 0)
        return fail("cannot examine " + source);

    DurableFile out(target, ".scandor-copy-");
    if (!out)
        return fail("cannot create a file in " + folderOf(target));
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("cannot read " + source);
        if (n == 0)
            break;
        if (!writeAll(out.descriptor(), buffer.data(), static_cast<size_t>(n)))
            return fail("cannot write " + target);
    }
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.descriptor(), times);
    ::fchmod(out.descriptor(), st.st_mode & 0777);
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

bool sameContents(const std::string& a, const std::string& b) {
    FileDescriptor fa = openFile(a, OpenMode::Read);
    FileDescriptor fb = openFile(b, OpenMode::Read);
    if (!fa || !fb)
        return false;
    struct stat sa{}, sb{};
    if (::fstat(fa.get(), &sa) != 0 || ::fstat(fb.get(), &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (;;) {
        ssize_t na = ::read(fa.get(), ba.data(), ba.size());
        if (na < 0)
            return false;
        size_t got = 0;
        while (got < static_cast<size_t>(na)) {
            ssize_t nb = ::read(fb.get(), bb.data() + got, static_cast<size_t>(na) - got);
            if (nb <= 0)
                return false;
            got += static_cast<size_t>(nb);
        }
        if (na == 0)
            return true;
        if (std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0)
            return false;
    }
}

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        ::fsync(dir.get());
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool entryExists(const std::string& path) {
    struct stat st{};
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
    if (!isFile(path))
        return false;
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return true;
    // Root may open anything; a file without write permission still counts
    // as in use, as it would for any other user.
    struct stat st{};
    if (::fstat(fd.get(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    // A write lease is granted only when no other descriptor is open on the
    // file, anywhere on the machine.
    if (::fcntl(fd.get(), F_SETLEASE, F_WRLCK) != 0)
        return errno == EAGAIN || errno == EBUSY;
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    return false;
}

} // namespace platform
