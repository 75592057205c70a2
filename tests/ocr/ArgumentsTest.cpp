/*
 * Checks how the OCR program's command line is read by calling the parser directly, with no
 * process started. A well-formed call is compared field by field, and wrong calls must throw a
 * UsageError whose text names the fault. A second function looks for the Source on its own,
 * without a full parse.
 */
#include "ocr/Arguments.h"
#include "ocr/Errors.h"

#include <gtest/gtest.h>

using glyphon::parseArguments;

TEST(ArgumentsTest, TakesTheRunnersSixArgumentsInAnyOrderAndLetterCase) {
    auto a =
        parseArguments({"i=4711", "pdfa=yes", "Dest=/out/a = b.pdf", "PID=SCANDOR-RUN-0000000001",
                        "INFO=/cache/X.DAT", "source=/cache/Y Z.tif"});
    EXPECT_EQ(a.source, "/cache/Y Z.tif");
    EXPECT_EQ(a.dest, "/out/a = b.pdf"); // only the first '=' separates
    EXPECT_EQ(a.info, "/cache/X.DAT");
    EXPECT_TRUE(a.pdfa);
    EXPECT_EQ(a.callerId, "SCANDOR-RUN-0000000001");
    EXPECT_EQ(a.callerProcess, 4711);
    // This call must not throw: an empty PID and process number 0 are accepted, while an empty
    // Source is refused below.
    EXPECT_FALSE(parseArguments({"Source=s", "Dest=d", "Info=i", "PDFA=NO", "PID=", "I=0"}).pdfa);
}

TEST(ArgumentsTest, RefusesWhatTheRunnerNeverSends) {
    const std::vector<std::string> good{"Source=s", "Dest=d", "Info=i", "PDFA=NO", "PID=p", "I=1"};
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "missing argument SOURCE="},
        {{"Source=s", "Dest=d", "Info=i", "PDFA=NO", "PID=p"}, "missing argument I="},
        {{"Source=", "Dest=d", "Info=i", "PDFA=NO", "PID=p", "I=1"}, "argument SOURCE= is empty"},
        {{"Source=s", "Dest=d", "Info=i", "PDFA=NO", "PID=p", "I=1", "-v"},
         "unknown argument \"-v\""},
        {{"Source=s", "Dest=d", "Info=i", "PDFA=NO", "PID=p", "I=1", "dest=e"},
         "argument DEST given twice"},
        {{"Source=s", "Dest=d", "Info=i", "PDFA=JA", "PID=p", "I=1"}, "PDFA= must be YES or NO"},
        {{"Source=s", "Dest=d", "Info=i", "PDFA=NO", "PID=p", "I=-3"},
         "I= must be a process number"},
        {{"Source=s", "Dest=d", "Info=i", "PDFA=NO", "PID=p", "I="}, "I= must be a process number"},
    };
    for (const auto& c : cases) {
        try {
            parseArguments(c.args);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const glyphon::UsageError& e) {
            // A substring is enough, so wording around the message may change. Any other exception
            // type escapes the catch and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(ArgumentsTest, FindsTheSourceEvenInAWrongCall) {
    EXPECT_EQ(glyphon::findSourceArgument({"bogus", "SOURCE=/c/a.tif"}), "/c/a.tif");
    // Without a Source the result is an empty string, not an exception.
    EXPECT_EQ(glyphon::findSourceArgument({"Dest=/d"}), "");
}
