/*
 * Prepares a path in one state after another, calls preparePrivateFolder on it and compares the
 * answer: no value for a usable folder, otherwise a text giving the reason. A missing folder is
 * created, while links, plain files and folders with wider rights or another owner are refused.
 */
#include "platform/PrivateFolder.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat so that a link would show its own mode instead of that of the folder it points to.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

} // namespace

TEST(PrivateFolder, IsMadePrivateOrRefusedWithItsReason) {
    struct Case {
        const char* name;
        // Puts the path into its starting state. Where a mode matters to the case, chmod follows
        // mkdir, because mkdir's mode is cut by the umask: 0777 under 022 would become 0755.
        void (*prepare)(const TempFolder& dir, const std::string& path);
        const char* problem; // nullptr: usable
        bool needsRoot = false;
    } cases[] = {
        {"missing: created 0700", [](const TempFolder&, const std::string&) {}, nullptr},
        {"already private", [](const TempFolder&, const std::string& p) { ::mkdir(p.c_str(), 0700); },
         nullptr},
        {"a link to a private folder",
         [](const TempFolder& dir, const std::string& p) {
             // The target is itself private, so the refusal can come only from the link.
             std::string target = dir.mkdir("elsewhere");
             ::chmod(target.c_str(), 0700);
             ASSERT_EQ(::symlink(target.c_str(), p.c_str()), 0);
         },
         "is a symbolic link"},
        {"a dangling link",
         [](const TempFolder& dir, const std::string& p) {
             ASSERT_EQ(::symlink(dir.path("nowhere").c_str(), p.c_str()), 0);
         },
         "is a symbolic link"},
        {"a plain file", [](const TempFolder& dir, const std::string&) { dir.write("cache", "x"); },
         "is not a folder"},
        {"open to everybody",
         [](const TempFolder&, const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             ::chmod(p.c_str(), 0777);
         },
         "is open to group or others (mode 0777)"},
        {"readable by the group",
         [](const TempFolder&, const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             ::chmod(p.c_str(), 0750);
         },
         "is open to group or others (mode 0750)"},
        {"another user's",
         [](const TempFolder&, const std::string& p) {
             ::mkdir(p.c_str(), 0700);
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         },
         "belongs to user 65534", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can give a folder away
        TempFolder dir;
        // Only a name at this point; nothing exists there until prepare makes it, which the first
        // case leaves undone.
        const std::string path = dir.path("cache");
        c.prepare(dir, path);
        auto problem = platform::preparePrivateFolder(path);
        if (!c.problem) {
            EXPECT_EQ(problem, std::nullopt);
            // The mask 07777 takes in the set-id and sticky bits too, so none of them may be set
            // either.
            EXPECT_EQ(modeOf(path) & 07777, 0700u);
        } else {
            ASSERT_TRUE(problem.has_value());
            // Only the beginning is compared, which leaves room for further details after the
            // reason.
            EXPECT_EQ(problem->substr(0, std::string(c.problem).size()), c.problem) << *problem;
        }
    }
}

TEST(PrivateFolder, AFolderThatCannotBeMadeIsReported) {
    TempFolder dir;
    // The parent is missing too. Just the last folder may be created, so the call fails and must
    // not leave the parent behind.
    auto problem = platform::preparePrivateFolder(dir.path("missing/cache"));
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->rfind("cannot be created: ", 0), 0u) << *problem;
    EXPECT_FALSE(dir.exists("missing"));
}
