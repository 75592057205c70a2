/*
 * Runs source, destination and backup paths through FirstUnusableFolder and compares the returned
 * skip's message, or its absence, with the expected one.
 */
#include "runner/PollingCycle.h"
#include "site/TaskFolders.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(FirstUnusableFolder, ChecksSourceThenDestinationThenBackupAndStopsAtTheFirst) {
    TempFolder dir;
    std::string present = dir.mkdir("in dir ä");
    // A link to a folder counts as a folder: the fourth row expects no skip.
    std::string linked = dir.path("link");
    ASSERT_EQ(::symlink(present.c_str(), linked.c_str()), 0);
    std::string missing = dir.path("gone");
    // Exists but is no folder, so the third row fails if only existence is tested.
    std::string file = dir.write("file", "x");
    // With all three missing, only the source is named; a trailing space is kept, not trimmed, so
    // the last row's source is missing.
    struct Case {
        std::string source, destination, backup;
        std::optional<std::string> expected;
    } cases[] = {
        {missing, missing, missing, "Source Directory missing:" + missing},
        {present, missing, missing, "Destination Directory missing:" + missing},
        {present, present, file, "Backup Directory missing:" + file},
        {linked, present + "/", present, std::nullopt},
        {present + " ", present, present, "Source Directory missing:" + present + " "},
    };
    for (const auto& c : cases) {
        const auto skip = FirstUnusableFolder(c.source, c.destination, c.backup);
        EXPECT_EQ(skip ? std::optional(skip->message) : std::nullopt, c.expected) << c.source;
        if (skip) {
            EXPECT_EQ(skip->reason, TaskSkip::Reason::MissingFolder) << c.source;
        }
    }
}
