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
    dir.chmod(".", 0555);
    EXPECT_EQ(RenameAside(dir.path("a.pdf")), std::nullopt);
    dir.chmod(".", 0755);
    EXPECT_EQ(dir.read("a.pdf"), "x");
}
