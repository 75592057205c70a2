/*
 * Creates a uniquely named folder and offers file operations on paths relative to it. The file
 * methods go through path(), which only joins strings, so a relative path with ".." leads out of
 * the folder. The destructor deletes the tree and ignores file system errors.
 */
#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <ctime>
#include <fcntl.h>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string templ = (fs::temp_directory_path() / "scandor-test-XXXXXX").string();
    std::vector<char> buffer(templ.begin(), templ.end());
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary folder");
    root_ = buffer.data();
}

TempFolder::~TempFolder() {
    // The iterator enters a folder only when it moves on, so rights restored in the loop body take
    // effect before that folder is read.
    std::error_code ec;
    // Give back write permission that a test took away, so that all goes.
    for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The loop visits only what lies below root_, so the root gets its own turn.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

std::string TempFolder::path(const std::string& relative) const {
    return relative == "." ? root_ : root_ + "/" + relative;
}

std::string TempFolder::write(const std::string& relative, const std::string& contents) const {
    std::string p = path(relative);
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out)
        throw std::runtime_error("cannot write " + p);
    return p;
}

std::string TempFolder::mkdir(const std::string& relative) const {
    std::string p = path(relative);
    fs::create_directories(p);
    return p;
}

std::string TempFolder::read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path(relative));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempFolder::exists(const std::string& relative) const {
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    struct stat st{};
    return ::lstat(path(relative).c_str(), &st) == 0;
}

void TempFolder::chmod(const std::string& relative, mode_t mode) const {
    ::chmod(path(relative).c_str(), mode);
}

void TempFolder::age(const std::string& relative, long secondsAgo) const {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    // Access and modification time both move: 3600 puts both one hour back.
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path(relative).c_str(), times, 0);
}
