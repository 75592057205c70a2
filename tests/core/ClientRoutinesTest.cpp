/*
 * Exercises the path, name and folder helpers with literal cases and a temporary folder. Two tests
 * change state of the whole process, the TMPDIR variable and the C locale, and set it again before
 * they end, since later tests in the same program would see it.
 */
#include "shared/ClientRoutines.h"

#include "TempFolder.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>

// "/in//" keeps one of its two separators, and "/" alone becomes empty.
TEST(StripTrailingBackslash, RemovesExactlyOneSeparator) {
    struct Case {
        std::string in, out;
    } cases[] = {{"", ""}, {"/", ""}, {"/in/", "/in"}, {"/in//", "/in/"}, {"/in", "/in"}, {"a", "a"}};
    for (const auto& c : cases)
        EXPECT_EQ(StripTrailingBackslash(c.in), c.out) << c.in;
}

// The result must have no trailing slash because callers join with their own. The check relies on
// the executable being named core_tests.
TEST(GetProgramDir, IsTheFolderOfTheTestExecutable) {
    std::string dir = GetProgramDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    EXPECT_TRUE(std::ifstream(dir + "/core_tests").good());
}

// For "/xx" the first three characters of "/in/a.pdf" are cut and "/a.pdf" is joined on, without
// comparing the prefix. A slash at the end of either base must not double or drop the separator.
TEST(RebasePath, CutsTheOldBaseByLengthAndJoinsOnce) {
    struct Case {
        std::string oldBase, path, newBase, expected;
    } cases[] = {
        {"/in", "/in/a.pdf", "/out/", "/out/a.pdf"},
        {"/in/", "/in/a.pdf", "/out", "/out/a.pdf"},
        {"/in", "/in/sub/a.pdf", "/out", "/out/sub/a.pdf"},
        {"/xx", "/in/a.pdf", "/out", "/out/a.pdf"}, // only the length counts
        {"/in", "/in/my file's $(x).pdf", "/b a k", "/b a k/my file's $(x).pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RebasePath(c.oldBase, c.path, c.newBase), c.expected) << c.path;
}

TEST(GetGUIDName, IsAnUpperCaseUuidAndNeverRepeats) {
    std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string name = GetGUIDName();
        ASSERT_TRUE(std::regex_match(name, form)) << name;
        // insert reports false in `second` for a name already seen.
        ASSERT_TRUE(seen.insert(name).second) << name;
    }
}

TEST(GetTempDirAndCacheDir, FollowTmpdirAndCreateNothing) {
    TempFolder dir;
    // Copied into a string at once, because setenv may invalidate the pointer getenv returned.
    std::string old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", (dir.root() + "/").c_str(), 1);
    EXPECT_EQ(GetTempDir(), dir.root());
    EXPECT_EQ(GetCacheDir(), dir.root() + "/ScandorCache");
    EXPECT_FALSE(dir.exists("ScandorCache"));
    // An empty value and an unset variable look alike here; both end as unset.
    if (old.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", old.c_str(), 1);
}

TEST(GetBackupDateDir, UsesTheLocalesMonthNameAndCreatesBothLevels) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    TempFolder dir;
    std::tm march{};
    // tm_year counts from 1900 and tm_mon from 0, so 2 is March. Noon in mid-month keeps the month
    // the same if daylight saving shifts the hour.
    march.tm_year = 2025 - 1900;
    march.tm_mon = 2;
    march.tm_mday = 15;
    march.tm_hour = 12;
    std::time_t moment = std::mktime(&march);
    EXPECT_EQ(GetBackupDateDir(dir.root() + "/", moment), dir.root() + "/2025/März");
    EXPECT_TRUE(dir.exists("2025/März"));
    // The same moment now gives the English month name, so the name follows the current locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(GetBackupDateDir(dir.root(), moment), dir.root() + "/2025/March");
    // A plain file in the way makes creating the folders fail; the base folder then comes back
    // unchanged.
    dir.write("blocked", "file where the year folder would go");
    EXPECT_EQ(GetBackupDateDir(dir.path("blocked/inner"), moment), dir.path("blocked/inner"));
}
