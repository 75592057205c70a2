/*
 * Runs DurableFile through its life in temporary folders: a file is filled under a temporary name,
 * commit gives it the final name, and destruction or discard removes what was not committed. The
 * tests list the folder after such steps, so a leftover temporary file fails them as surely as
 * wrong contents. They also fix the outcomes a caller must tell apart: Renamed, TargetExists,
 * after which commit may be called again, and Failed.
 */
#include "platform/DurableFile.h"

#include "SmallDisk.h"
#include "TempFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives bare file names, without the folder, so that a whole folder can be compared with one
// expected set.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// The three ways the programs fill the file: the descriptor (the backup
// copy), the stream (the searchable PDF) and by its path (the database).
TEST(DurableFile, CommitGivesTheFinalNameToTheWrittenBytes) {
    struct Case {
        const char* writer;
        std::function<bool(platform::DurableFile&, const std::string&)> write;
    } cases[] = {
        {"descriptor",
         [](platform::DurableFile& f, const std::string& bytes) {
             return platform::writeAll(f.descriptor(), bytes.data(), bytes.size());
         }},
        {"stream",
         [](platform::DurableFile& f, const std::string& bytes) {
             // Nothing flushes the stream here, so the bytes may still be in its buffer. The
             // contents are read while the object is alive, so commit itself has to bring them
             // out.
             return f.stream() && std::fputs(bytes.c_str(), f.stream()) >= 0;
         }},
        {"path",
         [](platform::DurableFile& f, const std::string& bytes) {
             // Opens the temporary file a second time by name and truncates it; this works only
             // because the rename later moves that same file.
             std::ofstream out(f.temporaryPath(), std::ios::binary);
             out << bytes;
             return static_cast<bool>(out.flush());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        TempFolder dir;
        platform::DurableFile file(dir.path("out.pdf"), ".out.pdf.tmp-");
        ASSERT_TRUE(file) << std::strerror(errno);
        // The temporary file must share the target's folder, since a rename cannot cross file
        // systems.
        EXPECT_EQ(platform::folderOf(file.temporaryPath()), dir.root());
        EXPECT_EQ(std::filesystem::path(file.temporaryPath()).filename().string().rfind(".out.pdf.tmp-", 0), 0u);
        ASSERT_TRUE(c.write(file, "%PDF-1.4 bytes"));
        EXPECT_FALSE(dir.exists("out.pdf")) << "no name before the commit";

        EXPECT_EQ(file.commit(), platform::RenameResult::Renamed);
        EXPECT_TRUE(file.committed());
        EXPECT_EQ(dir.read("out.pdf"), "%PDF-1.4 bytes");
        // The temporary name is gone as well: the file was moved, not copied.
        EXPECT_EQ(namesIn(dir.root()), std::set<std::string>{"out.pdf"});
    }
}

TEST(DurableFile, NewFileGetsTheAskedRightsLessTheUmask) {
    TempFolder dir;
    // The umask belongs to the whole process, so the old one is put back before the checks. 0644
    // without the bits of 027 leaves 0640: the group keeps reading, others lose it.
    const mode_t previous = ::umask(027);
    {
        platform::DurableFile file(dir.path("scandor.db"), ".db-", 0644);
        ASSERT_TRUE(file);
        ASSERT_EQ(file.commit(), platform::RenameResult::Renamed);
    }
    ::umask(previous);
    struct stat st{};
    ASSERT_EQ(::stat(dir.path("scandor.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(DurableFile, ExistingTargetIsNeverReplacedAndTheTemporaryGoes) {
    TempFolder dir;
    dir.write("out.pdf", "older");
    {
        // The inner scope runs the destructor before the folder is listed. Until then the
        // temporary file is still there beside the old target.
        platform::DurableFile file(dir.path("out.pdf"), ".tmp-");
        ASSERT_TRUE(file);
        ASSERT_TRUE(platform::writeAll(file.descriptor(), "newer", 5));
        EXPECT_EQ(file.commit(), platform::RenameResult::TargetExists);
        EXPECT_EQ(dir.read("out.pdf"), "older");
        EXPECT_TRUE(file.valid()) << "kept, so that the caller may make room and try again";
    }
    EXPECT_EQ(namesIn(dir.root()), std::set<std::string>{"out.pdf"});
    EXPECT_EQ(dir.read("out.pdf"), "older");
}

TEST(DurableFile, CommitAfterMakingRoomTakesTheName) {
    TempFolder dir;
    dir.write("out.pdf", "older");
    platform::DurableFile file(dir.path("out.pdf"), ".tmp-");
    ASSERT_TRUE(platform::writeAll(file.descriptor(), "newer", 5));
    ASSERT_EQ(file.commit(), platform::RenameResult::TargetExists);
    // Moving the older file away frees the name, and the second commit needs no new writing: the
    // bytes from before the failed attempt are still in the temporary file.
    std::filesystem::rename(dir.path("out.pdf"), dir.path("out #001.pdf"));
    EXPECT_EQ(file.commit(), platform::RenameResult::Renamed);
    EXPECT_EQ(dir.read("out.pdf"), "newer");
    EXPECT_EQ(namesIn(dir.root()), (std::set<std::string>{"out.pdf", "out #001.pdf"}));
}

TEST(DurableFile, WithoutCommitNothingIsLeft) {
    TempFolder dir;
    {
        platform::DurableFile file(dir.path("out.pdf"), ".tmp-");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file.stream());
        std::fputs("half a document", file.stream());
        // The one entry is the temporary file; it vanishes when the scope closes, even though its
        // stream is open and holds unflushed text.
        EXPECT_EQ(namesIn(dir.root()).size(), 1u);
    }
    EXPECT_TRUE(namesIn(dir.root()).empty());

    platform::DurableFile discarded(dir.path("out.pdf"), ".tmp-");
    discarded.discard();
    EXPECT_FALSE(discarded);
    EXPECT_TRUE(namesIn(dir.root()).empty());
    // After discard there is nothing left to rename, so commit reports Failed and must not create
    // the target.
    EXPECT_EQ(discarded.commit(), platform::RenameResult::Failed);
    EXPECT_FALSE(dir.exists("out.pdf"));
}

TEST(DurableFile, FolderThatCannotBeWrittenFailsCleanly) {
    TempFolder dir;
    const std::string folder = dir.mkdir("out");
    std::optional<SmallDisk> disk;
    int expected = EACCES;
    // Permission bits do not stop root, so the failure has to come from the file system and the
    // expected errno changes from EACCES to EROFS.
    if (::geteuid() == 0) {
        // Root writes into any folder, but not onto a read-only file system.
        disk.emplace(folder, 64);
        if (!disk->mounted() || !disk->makeReadOnly())
            GTEST_SKIP() << "no read-only file system can be mounted here";
        expected = EROFS;
    } else {
        dir.chmod("out", 0555);
    }
    platform::DurableFile file(folder + "/out.pdf", ".tmp-");
    EXPECT_FALSE(file);
    // errno is read before other calls can overwrite it, as the constructor has no other way here
    // to tell the reason.
    EXPECT_EQ(errno, expected);
    EXPECT_EQ(file.descriptor(), -1);
    EXPECT_EQ(file.commit(), platform::RenameResult::Failed);
    EXPECT_TRUE(namesIn(folder).empty());
}
