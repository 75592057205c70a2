/*
 * Checks which date texts parsePdfDate accepts and what becomes of them. Accepted texts go on to
 * toXmpDateText or toPdfDateText and are compared as text; refused ones must give an empty result.
 */
#include "ocr/PdfDate.h"

#include <gtest/gtest.h>

using glyphon::parsePdfDate;

TEST(PdfDateTest, PdfDatesBecomeXmpDates) {
    // Parts left out take their lowest value, so D:2025 becomes midnight on 1 January. Without a
    // time zone none is added, and a zero offset after Z is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"D:20250301120000+01'00'", "2025-03-01T12:00:00+01:00"},
        {"D:20250301120000-05'30", "2025-03-01T12:00:00-05:30"},
        {"D:20250301120000Z", "2025-03-01T12:00:00Z"},
        {"D:20250301120000Z00'00'", "2025-03-01T12:00:00Z"},
        {"D:20250301120000", "2025-03-01T12:00:00"},
        {"20250301", "2025-03-01T00:00:00"},
        {"20250301120000+01'00'", "2025-03-01T12:00:00+01:00"},
        {"D:20250301120000+0100", "2025-03-01T12:00:00+01:00"},
        {"D:20240229", "2024-02-29T00:00:00"},
        {"D:2025", "2025-01-01T00:00:00"},
    };
    for (auto [pdf, xmp] : cases) {
        auto date = parsePdfDate(pdf);
        // An empty result must end the test here, because the next line dereferences it.
        ASSERT_TRUE(date) << pdf;
        EXPECT_EQ(glyphon::toXmpDateText(*date), xmp) << pdf;
    }
    EXPECT_EQ(glyphon::toPdfDateText(*parsePdfDate("D:20250301120000+01'00'")),
              "D:20250301120000+01'00'");
}

// Among these are a two-digit year, month 13, hour 25 and an offset of one digit.
TEST(PdfDateTest, NonDatesAreRefused) {
    for (const char* text : {"", "D:", "D:25", "D:20251301", "D:20250301256000", "01.03.2025",
                             "D:20250301120000X", "D:20250301120000+1"})
        EXPECT_FALSE(parsePdfDate(text)) << text;
}

// The offset itself is checked too: hours end at 23, minutes at 59, and Z allows no offset but
// zero.
TEST(PdfDateTest, NothingMayFollowTheTimeZone) {
    for (const char* text :
         {"D:20250301120000+01'00'12'", "D:20250301120000+01'00' ", "D:20250301120000+01'00''",
          "D:20250301120000+01'0", "D:20250301120000Z01'00'", "D:20250301120000Zulu",
          "D:20250301120000+24'00'", "D:20250301120000+01'60'"})
        EXPECT_FALSE(parsePdfDate(text)) << text;
}

// A century year is a leap year only if 400 divides it: 2000 has a 29 February, 2100 has not.
TEST(PdfDateTest, OnlyDaysOfTheCalendar) {
    EXPECT_FALSE(parsePdfDate("D:20250229"));
    EXPECT_FALSE(parsePdfDate("D:21000229"));
    EXPECT_FALSE(parsePdfDate("D:20250431"));
    EXPECT_TRUE(parsePdfDate("D:20000229"));
}
