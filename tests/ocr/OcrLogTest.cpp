/*
 * Checks OcrLog through what it leaves on disk: the logging tests write into a temporary folder,
 * read the files back and compare them line by line. Two of them pass a small size limit, so that
 * lines move on to a second file ending in .1. The last test touches no file and checks only how
 * the log path follows from a source path.
 */
#include "ocr/OcrLog.h"

#include "TempFolder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

using glyphon::OcrLog;

namespace {
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}
} // namespace

TEST(OcrLogTest, OneLinePerMessageWithTimeAndCaller) {
    TempFolder tmp;
    OcrLog log(tmp.path("Glyphon64.log"), "I=7 PID=X");
    log.write("first");
    // The line break must come out as a space, or the two messages would fill three lines.
    log.write("two\nlines");
    auto written = lines(tmp.read("Glyphon64.log"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NE(written[0].find(": I=7 PID=X: first"), std::string::npos) << written[0];
    EXPECT_NE(written[1].find(": I=7 PID=X: two lines"), std::string::npos) << written[1];
    EXPECT_NE(written[0].find(':'), 0u); // the time comes first
}

TEST(OcrLogTest, StaysBoundedAndKeepsTheNewestLines) {
    TempFolder tmp;
    const std::string path = tmp.path("Glyphon64.log");
    OcrLog log(path, "c", 2000);
    for (int i = 0; i < 300; ++i)
        log.write("message " + std::to_string(i));
    EXPECT_LE(tmp.read("Glyphon64.log").size(), 2000u);
    EXPECT_LE(tmp.read("Glyphon64.log.1").size(), 2000u);
    auto newest = lines(tmp.read("Glyphon64.log"));
    ASSERT_FALSE(newest.empty());
    EXPECT_NE(newest.back().find("message 299"), std::string::npos);
    // Nothing lost at the seam: the older file ends where the new one begins.
    auto older = lines(tmp.read("Glyphon64.log.1"));
    // Takes the digits after the last space, so a line ending in "message 299" gives 299.
    auto number = [](const std::string& line) {
        return std::stoi(line.substr(line.rfind(' ') + 1));
    };
    EXPECT_EQ(number(older.back()) + 1, number(newest.front()));
}

TEST(OcrLogTest, WritersOfSeveralProcessesNeverMixLines) {
    TempFolder tmp;
    const std::string path = tmp.path("Glyphon64.log");
    // Separate OcrLog objects stand for separate processes: they share only the file.
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            // 800 messages of 40 letters make at least 32000 bytes against a limit of 4000, so the
            // log rotates many times during the run. Early lines are gone by the end, which is why
            // no total is checked.
            OcrLog log(path, "writer" + std::to_string(w), 4000);
            for (int i = 0; i < 200; ++i)
                log.write(std::string(40, static_cast<char>('a' + w)));
        });
    for (auto& t : writers)
        t.join();
    auto all = lines(tmp.read("Glyphon64.log"));
    auto rotated = lines(tmp.read("Glyphon64.log.1"));
    all.insert(all.end(), rotated.begin(), rotated.end());
    ASSERT_FALSE(all.empty());
    for (const auto& line : all) {
        // The message has no spaces, so a whole line ends in 40 equal letters; a torn or mixed one
        // fails on length or count.
        auto body = line.substr(line.rfind(' ') + 1);
        ASSERT_EQ(body.size(), 40u) << line;
        EXPECT_EQ(std::count(body.begin(), body.end(), body[0]), 40) << line;
    }
}

TEST(OcrLogTest, LogBesideTheSource) {
    EXPECT_EQ(glyphon::logPathBeside("/tmp/ScandorCache/A.tif", "/fallback"),
              "/tmp/ScandorCache/Glyphon64.log");
    EXPECT_EQ(glyphon::logPathBeside("", "/fallback"), "/fallback/Glyphon64.log");
}
