/*
 * Checks that one FileDescriptor owns one descriptor number: it is closed on destruction, handed
 * over by moves, given up by release and replaced by reset. Raw numbers are kept beside the owners
 * so that the kernel can be asked whether they are still open. The last tests cover the helpers
 * around it: positioned reads and writes on a nameless file, and exclusive locks.
 */
#include "platform/FileDescriptor.h"

#include "TempFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

int openNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Asks the kernel without changing the descriptor. On a closed number it sets errno to EBADF, so
// an errno to be checked must be read before this call.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

} // namespace

TEST(FileDescriptor, ClosesOnDestructionWithoutTouchingErrno) {
    int raw = openNull();
    ASSERT_GE(raw, 0);
    // A value that a successful close would not set, so finding it afterwards shows that the
    // destructor left errno alone.
    errno = ENOSPC;
    {
        platform::FileDescriptor fd(raw);
        EXPECT_TRUE(fd.valid());
        EXPECT_EQ(fd.get(), raw);
    }
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(isOpen(raw));
    EXPECT_EQ(errno, EBADF);
}

TEST(FileDescriptor, MovesHandOverTheOneDescriptor) {
    int first = openNull();
    int second = openNull();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    {
        platform::FileDescriptor a(first);
        platform::FileDescriptor b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(a.get(), -1);
        EXPECT_EQ(b.get(), first);

        // Taking another descriptor closes the one held before.
        platform::FileDescriptor c(second);
        c = std::move(b);
        EXPECT_FALSE(isOpen(second));
        EXPECT_TRUE(isOpen(first));
        EXPECT_EQ(c.get(), first);
        EXPECT_FALSE(b);
    }
    EXPECT_FALSE(isOpen(first));
}

TEST(FileDescriptor, ReleaseGivesUpWithoutClosing) {
    int raw = openNull();
    ASSERT_GE(raw, 0);
    {
        platform::FileDescriptor fd(raw);
        EXPECT_EQ(fd.release(), raw);
        EXPECT_FALSE(fd);
    }
    // Ownership is back with the test, which therefore has to close the number itself.
    EXPECT_TRUE(isOpen(raw));
    ::close(raw);
}

TEST(FileDescriptor, ResetAndCloseEndTheDescriptorAtOnce) {
    int first = openNull();
    int second = openNull();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    platform::FileDescriptor fd(first);
    fd.reset(second);
    EXPECT_FALSE(isOpen(first));
    EXPECT_EQ(fd.get(), second);
    // Taking the held descriptor once more must not close it.
    fd.reset(second);
    EXPECT_TRUE(isOpen(second));

    EXPECT_TRUE(fd.close());
    EXPECT_FALSE(isOpen(second));
    EXPECT_FALSE(fd);
    EXPECT_TRUE(fd.close()) << "nothing held, nothing to fail";
}

TEST(FileDescriptor, CloseReportsAFailure) {
    // A number that names no open file: close fails, as it would for a
    // file whose last bytes could not be written.
    int raw = openNull();
    ASSERT_GE(raw, 0);
    ::close(raw);
    // The number is already closed, and no other descriptor is opened in between that could reuse
    // it.
    platform::FileDescriptor fd(raw);
    EXPECT_FALSE(fd.close());
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(fd);
}

TEST(FileDescriptor, NamelessFileReadsBackWhatWasWrittenAndNothingBeyond) {
    TempFolder dir;
    platform::FileDescriptor fd = platform::createNamelessFile(dir.root());
    ASSERT_TRUE(fd) << std::strerror(errno);
    const std::string later = "second", first = "first";
    // The second part goes in first, at offset 5, and the first part then fills the gap at 0. The
    // result is right only if the offsets are obeyed and not the order of the calls.
    ASSERT_TRUE(platform::writeAllAt(fd.get(), later.data(), later.size(), first.size()));
    ASSERT_TRUE(platform::writeAllAt(fd.get(), first.data(), first.size(), 0));
    std::string back(first.size() + later.size(), '\0');
    ASSERT_TRUE(platform::readAllAt(fd.get(), back.data(), back.size(), 0));
    EXPECT_EQ(back, "firstsecond");
    EXPECT_EQ(platform::fileSize(fd.get()), back.size());

    char beyond[4];
    // Starting at 9 of 11 bytes, only two remain for a buffer of four. A short read counts as
    // failure, with EIO to tell it from success.
    EXPECT_FALSE(platform::readAllAt(fd.get(), beyond, sizeof beyond, back.size() - 2));
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(std::filesystem::is_empty(dir.root())) << "the file has no name";
}

TEST(FileDescriptor, LockIsExclusiveAcrossOpenFiles) {
    TempFolder dir;
    const std::string path = dir.path("slot.lock");
    platform::FileDescriptor a = platform::openFile(path, platform::OpenMode::ReadWriteCreate);
    // Both opens are in one process and still have to exclude each other, so the lock must belong
    // to the open file, not to the process.
    platform::FileDescriptor b = platform::openFile(path, platform::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(platform::isSameFile(a.get(), path));
    ASSERT_TRUE(platform::tryLockExclusive(a.get()));
    EXPECT_FALSE(platform::tryLockExclusive(b.get()));
    a.reset(); // the lock goes with the descriptor
    EXPECT_TRUE(platform::tryLockExclusive(b.get()));
}
