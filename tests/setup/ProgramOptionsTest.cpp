// Every program answers --help and --version, and refuses an option it does
// not know, before it touches a database, a cache folder or a display: run
// from a folder of its own, nothing appears beside it or in its TMPDIR.
#include "ChildProcess.h"
#include "ProgramRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char* const programs[] = {"ScandorRun", "ScandorSetup", "ScandorConfig", "Glyphon64"};

// A copy of the program alone in a folder, with an empty TMPDIR, and no
// display: an answer that needed one, or a database, or the cache, fails.
struct LonelyProgram {
    explicit LonelyProgram(const std::string& name) : path(dir.path(name)) {
        fs::copy_file(ProgramDir() + "/" + name, path);
        tmp = dir.mkdir("tmp");
    }
    ProgramResult run(const std::vector<std::string>& arguments) const {
        return RunToEnd(
            path, arguments,
            {"TMPDIR=" + tmp, "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL=C"},
            std::chrono::seconds(30));
    }
    // Everything in the folder but the program and the empty TMPDIR.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir.root()))
            if (entry.path() != path && entry.path() != tmp)
                found.push_back(entry.path().string());
        return found;
    }
    TempFolder dir;
    std::string path, tmp;
};

} // namespace

TEST(ProgramOptions, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
    for (const char* name : programs) {
        LonelyProgram program(name);
        const ProgramResult help = program.run({"--help"});
        EXPECT_EQ(help.status, 0) << name << help.err;
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + name, 0), 0u) << name << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << name;
        EXPECT_EQ(help.err, "") << name;

        const ProgramResult version = program.run({"--version"});
        EXPECT_EQ(version.status, 0) << name << version.err;
        EXPECT_EQ(version.out, std::string(name) + " " + SCANDOR_VERSION + "\n");
        EXPECT_EQ(version.err, "") << name;

        // Help wins wherever it stands, also beside what would start work.
        const ProgramResult late = program.run({"--status", "--help"});
        EXPECT_EQ(late.status, 0) << name << late.err;
        EXPECT_EQ(late.out, help.out) << name;

        EXPECT_EQ(program.leftovers(), std::vector<std::string>()) << name;
    }
}

TEST(ProgramOptions, AWrongCallIsRefusedOnStandardErrorAndStartsNothing) {
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"ScandorRun", {"--bogus"}, "unknown option --bogus"},
        {"ScandorRun", {"-h"}, "unknown option -h"},
        {"ScandorRun", {"run"}, "unexpected argument run"},
        {"ScandorRun", {"--json"}, "go with --status"},
        {"ScandorRun", {"--status", "--json", "--prometheus"}, "exclude each other"},
        {"ScandorRun", {"--status", "--json", "--json"}, ": --json given twice\n"},
        {"ScandorRun", {"--prometheus", "--status", "--prometheus"}, ": --prometheus given twice"},
        {"ScandorRun", {"--status", "--status"}, "given twice"},
        {"ScandorRun", {"--status", "--xml"}, "unknown option --xml"},
        {"ScandorSetup", {"--bogus"}, "unknown option --bogus"},
        {"ScandorSetup", {"--dir"}, "--dir needs a FOLDER"},
        {"ScandorSetup", {"--task", "/a", "/b"}, "--task needs SOURCE DESTINATION BACKUP"},
        {"ScandorSetup", {"frobnicate"}, "unknown command frobnicate"},
        {"ScandorConfig", {"--bogus"}, "unknown option --bogus"},
        {"ScandorConfig", {"-platform", "offscreen"}, "unknown option -platform"},
        {"Glyphon64", {"--bogus"}, "unknown option --bogus"},
        {"Glyphon64", {"Source=/x.tif", "-v"}, "unknown option -v"},
    };
    for (const auto& c : cases) {
        LonelyProgram program(c.program);
        const ProgramResult result = program.run(c.arguments);
        EXPECT_EQ(result.status, 2) << c.program << " " << c.message << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.program << " " << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.program << ": " << result.err;
        EXPECT_NE(result.err.find(std::string(c.program) + " --help"), std::string::npos)
            << result.err;
        EXPECT_EQ(program.leftovers(), std::vector<std::string>()) << c.program << " " << c.message;
    }
}

TEST(ProgramOptions, TheRunnersOwnCallsOfGlyphon64StillReachItsLog) {
    // A wrong Key=value call is the runner's, not a person's: it goes to the
    // log as before, with the status of wrong arguments.
    LonelyProgram program("Glyphon64");
    const ProgramResult result = program.run({"Source=/nowhere.tif", "Dest=/nowhere.pdf"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_TRUE(fs::exists(program.tmp + "/ScandorCache/Glyphon64.log"));
    // Whoever typed it at a terminal reads the same reason there.
    EXPECT_EQ(result.err.rfind("Glyphon64: wrong call: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("missing argument INFO="), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Try 'Glyphon64 --help'"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}
