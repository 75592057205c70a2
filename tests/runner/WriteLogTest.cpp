/*
 * Captures what WriteLog sends to a C stream and checks it as text: first the locale's time stamp,
 * then how control characters in a message are shown.
 */
#include "runner/WriteLog.h"

#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <regex>

namespace {
std::string logged(const std::string& message) {
    std::FILE* f = std::tmpfile();
    WriteLog(LogSink(f), message);
    std::rewind(f);
    char buffer[1024] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    return std::string(buffer, n);
}
} // namespace

TEST(WriteLog, DateTimeInTheLocalesFormatsThenMessageAndOneBlank) {
    struct Case {
        const char* locale;
        const char* pattern;
    } cases[] = {
        {"C", R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d: Render File: /in/a b\.pdf \n)"},
        {"de_DE.UTF-8", R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: Render File: /in/a b\.pdf \n)"},
    };
    for (const auto& c : cases) {
        if (!std::setlocale(LC_ALL, c.locale)) {
            ADD_FAILURE() << "locale " << c.locale << " is not installed";
            continue;
        }
        std::string line = logged("Render File: /in/a b.pdf");
        EXPECT_TRUE(std::regex_match(line, std::regex(c.pattern))) << c.locale << ": " << line;
    }
    // The locale belongs to the whole process, so it goes back to "C" before other tests format
    // dates.
    std::setlocale(LC_ALL, "C");
}

TEST(WriteLog, ControlCharactersNeverEndOrSteerTheLine) {
    std::string line = logged(std::string("Add File: /in/a\nb\r\t\x1b[2J\x7f\x01\xc3\xa4.pdf"));
    // The first ": " ends the time stamp, since the colons within 12:34:56 have no blank after
    // them; +2 steps over both characters.
    std::string message = line.substr(line.find(": ") + 2);
    EXPECT_EQ(message, "Add File: /in/a\\nb\\r\\t\\x1b[2J\\x7f\\x01\xc3\xa4.pdf \n");
}
