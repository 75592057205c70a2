/*
 * Starts a program with its two output streams sent to files in a temporary folder, polls until it
 * ends or its time is up, then reads both files into the result. Files take the place of pipes so
 * that much output cannot block the child while the parent only waits.
 */
#include "ProgramRun.h"

#include "ChildProcess.h"
#include "TempFolder.h"

#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

ProgramResult RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, std::chrono::seconds timeout) {
    TempFolder files;
    const std::string outPath = files.write("out", "");
    const std::string errPath = files.write("err", "");

    std::vector<std::string> env = EnvironmentWith(environment);
    // The path is also argv[0]; the arguments follow it.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> envp = ExecPointers(env), argv = ExecPointers(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));

    ProgramResult result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    bool killed = false;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // The second waitpid blocks until the killed child is gone, so it leaves no zombie and
        // writes nothing after the files are read.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal gives 128 plus its number, as a shell does: SIGSEGV, 11, gives
    // 139.
    if (!killed)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = files.read("out");
    result.err = files.read("err");
    return result;
}
