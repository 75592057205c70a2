/*
 * Starts real programs and checks that the caller keeps neither a child to reap nor an open
 * descriptor, and that arguments reach the program as given.
 */
#include "shared/ClientRoutines.h"

#include "TempFolder.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace {
// The iterator's own descriptor is counted as well, but in both calls alike, so the two counts
// stay comparable.
size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}
} // namespace

TEST(StartProcess, AThousandStartsLeaveNoChildAndNoDescriptorBehind) {
    size_t before = openDescriptors();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(StartProcess("/bin/true", {"x"}));
    EXPECT_EQ(openDescriptors(), before);
    int status;
    // With WNOHANG a child still running would give 0 and an ended one its process ID; -1 with
    // ECHILD means there is no child at all.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a child of this process is left over";
}

TEST(StartProcess, RunsTheProgramAsGivenWithArgumentsUntouchedAndWithoutAShell) {
    TempFolder dir;
    std::string program = dir.write("echo args.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > \"$0.out\"\n");
    dir.chmod("echo args.sh", 0755);
    ASSERT_TRUE(StartProcess(program, {"a b", "$(touch pwned)", "", "\"q\""}));
    for (int i = 0; i < 200 && !dir.exists("echo args.sh.out"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The shell creates the output file before the loop writes into it, so the file's existence
    // does not yet mean that its content is complete.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(dir.read("echo args.sh.out"), "a b|$(touch pwned)||\"q\"|");
    EXPECT_FALSE(dir.exists("pwned"));
    EXPECT_FALSE(StartProcess(dir.path("missing program"), {}));
}
