/*
 * Checks how a file is moved out of the way under a numbered name beside it. The first two tests
 * hand RenamedAsideName plain path strings and need no files, while the others let RenameAside
 * work on real files in a temporary folder. Its result has three forms: the new path, an empty
 * string when there was nothing to move, and nullopt when the rename failed.
 */
#include "shared/RenameAside.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

TEST(RenamedAsideName, NumbersGoBeforeTheExtension) {
    struct Case {
        std::string path;
        unsigned number;
        std::string expected;
    } cases[] = {
        {"/out/report.pdf", 1, "/out/report #001.pdf"},
        {"/out/report.pdf", 2, "/out/report #002.pdf"},
        {"/out/report.pdf", 999, "/out/report #999.pdf"},
        {"/out/report.pdf", 1000, "/out/report #1000.pdf"},
        {"/out/noext", 1, "/out/noext #001"},
        {"/out.d/noext", 1, "/out.d/noext #001"},
        {"/out/a.b.pdf", 3, "/out/a.b #003.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenamedAsideName(c.path, c.number), c.expected) << c.path;
}

TEST(RenamedAsideName, ANameAtTheLimitIsShortenedToFit) {
    // The limit is 255 bytes for the last part of the path. " #001" takes 5 and ".pdf" 4, which
    // leaves 246 for the stem; 251 + 4 fills the limit before a number is added.
    const std::string stem251(251, 's');
    // The stem is 245 + 2 + 2 bytes, so a cut at 246 would keep half of a two-byte letter and
    // leave invalid UTF-8; the expected stem goes back to 245.
    const std::string umlauts =
        std::string(245, 'u') + "\xc3\xa4\xc3\xb6"; // the cut falls inside the first
    struct Case {
        const char* what;
        std::string path;
        std::string expected;
    } cases[] = {
        {"255 bytes", "/out/" + stem251 + ".pdf", "/out/" + std::string(246, 's') + " #001.pdf"},
        {"a cut inside a letter backs off", "/out/" + umlauts + ".pdf",
         "/out/" + std::string(245, 'u') + " #001.pdf"},
        {"a cut after a whole letter keeps it", "/out/" + std::string(244, 'u') + "\xc3\xa4xxx.pdf",
         "/out/" + std::string(244, 'u') + "\xc3\xa4 #001.pdf"},
        {"nothing but an extension fits", "/out/a." + std::string(251, 'e'), ""},
    };
    for (const auto& c : cases) {
        const std::string aside = RenamedAsideName(c.path, 1);
        EXPECT_EQ(aside, c.expected) << c.what;
        // For the empty result find_last_of gives npos, and the unsigned 0 - npos - 1 wraps to 0,
        // so the check holds there too.
        EXPECT_LE(aside.size() - aside.find_last_of('/') - 1, 255u) << c.what;
    }
}

TEST(RenameAside, AFileOfTheLongestNameIsRenamedAsideShortened) {
    TempFolder dir;
    const std::string name = std::string(251, 'n') + ".pdf";
    dir.write(name, "older");
    const auto aside = RenameAside(dir.path(name));
    ASSERT_TRUE(aside && !aside->empty());
    EXPECT_EQ(*aside, dir.path(std::string(246, 'n') + " #001.pdf"));
    EXPECT_EQ(dir.read(std::string(246, 'n') + " #001.pdf"), "older");
}

TEST(RenameAside, TakesTheFirstFreeNumberAndFillsGaps) {
    TempFolder dir;
    dir.write("a.pdf", "newest");
    dir.write("a #001.pdf", "one");
    dir.write("a #003.pdf", "three");
    EXPECT_EQ(RenameAside(dir.path("a.pdf")), dir.path("a #002.pdf"));
    EXPECT_FALSE(dir.exists("a.pdf"));
    EXPECT_EQ(dir.read("a #002.pdf"), "newest");
    EXPECT_EQ(dir.read("a #001.pdf"), "one");
    EXPECT_EQ(dir.read("a #003.pdf"), "three");
}

TEST(RenameAside, MissingFileNeedsNoRoom) {
    TempFolder dir;
    EXPECT_EQ(RenameAside(dir.path("none.pdf")), std::string()) << "nothing moved";
}

TEST(RenameAside, FailsInAFolderWithoutWritePermission) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    TempFolder dir;
    dir.write("a.pdf", "x");
    // Renaming needs write permission on the folder, not on the file.
    dir.chmod(".", 0555);
    EXPECT_EQ(RenameAside(dir.path("a.pdf")), std::nullopt);
    dir.chmod(".", 0755);
    EXPECT_EQ(dir.read("a.pdf"), "x");
}
