/*
 * Checks how settings text becomes a settings object, with defaults for whatever is absent or
 * unusable. The number passed beside the text is the default for pagesAtOnce. Lines that cannot be
 * used are collected in problems, and the remaining lines still count.
 */
#include "ocr/Settings.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// A missing file is no problem to report.
TEST(SettingsTest, WithoutFileTheDefaultsHold) {
    auto s = glyphon::loadSettings("/nonexistent/Glyphon64.conf", 6);
    EXPECT_EQ(s.languages, "deu+eng");
    EXPECT_EQ(s.pagesAtOnce, 6);
    EXPECT_EQ(s.pageTimeLimit, 180s);
    EXPECT_TRUE(s.problems.empty());
}

// Names match in any case, spaces around the equals sign are ignored, and either line ending will
// do. The time limit may have a fraction: 2.5 seconds are 2500 ms.
TEST(SettingsTest, ReadsTheThreeSettings) {
    auto s = glyphon::parseSettings("# tuned for the archive scanner\r\n"
                                    "Languages = deu+eng+fra\r\n"
                                    "pagesatonce=3\n"
                                    "PageTimeLimit=2.5\n",
                                    8);
    EXPECT_EQ(s.languages, "deu+eng+fra");
    EXPECT_EQ(s.pagesAtOnce, 3);
    EXPECT_EQ(s.pageTimeLimit, 2500ms);
    EXPECT_TRUE(s.problems.empty());
}

TEST(SettingsTest, UnusableLinesKeepTheDefaultAndAreNamed) {
    auto s = glyphon::parseSettings("PagesAtOnce=0\nPageTimeLimit=2,5\nLanguages=deu eng\n"
                                    "Colour=red\nno equals sign\n",
                                    2);
    EXPECT_EQ(s.pagesAtOnce, 2);
    EXPECT_EQ(s.pageTimeLimit, 180s);
    EXPECT_EQ(s.languages, "deu+eng");
    // One entry per bad line, in file order, so index 3 is the Colour line. The size must hold
    // before the entries are read.
    ASSERT_EQ(s.problems.size(), 5u);
    EXPECT_NE(s.problems[0].find("line 1"), std::string::npos);
    EXPECT_NE(s.problems[3].find("unknown setting \"Colour\""), std::string::npos);
}

TEST(SettingsTest, TurningAndStraighteningAreOnUnlessSwitchedOff) {
    auto defaults = glyphon::parseSettings("", 2);
    EXPECT_TRUE(defaults.turnUpright);
    EXPECT_TRUE(defaults.deskew);
    EXPECT_FLOAT_EQ(defaults.orientationConfidence, 5.0f);

    auto off =
        glyphon::parseSettings("TurnUpright=no\nDESKEW = False\nOrientationConfidence=12.5\n", 2);
    EXPECT_FALSE(off.turnUpright);
    EXPECT_FALSE(off.deskew);
    EXPECT_FLOAT_EQ(off.orientationConfidence, 12.5f);
    EXPECT_TRUE(off.problems.empty());

    // An empty value counts as unusable, not as no, so deskew stays on.
    auto bad = glyphon::parseSettings("TurnUpright=maybe\nDeskew=\nOrientationConfidence=-1\n", 2);
    EXPECT_TRUE(bad.turnUpright);
    EXPECT_TRUE(bad.deskew);
    EXPECT_FLOAT_EQ(bad.orientationConfidence, 5.0f);
    EXPECT_EQ(bad.problems.size(), 3u);
}
