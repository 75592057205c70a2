/*
 * Spawns a program with both output streams sent to one temporary file, then polls that file and
 * the process state. running() is the one place that reaps the child: it stores the exit status
 * once, and wait(), waitForOutput(), kill() and the destructor all go through it. Waiting means
 * short sleeps against a steady-clock deadline, so a change of the system time does not disturb
 * it.
 */
#include "ChildProcess.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

std::string ProgramDir() {
    return SCANDOR_PROGRAM_DIR;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const auto& change : changes) {
        // The '=' is part of the prefix, so changing PATH leaves PATHEXT alone. A bare name has no
        // '=' and is taken whole, then removed without a new entry.
        const std::string name = change.substr(0, change.find('=')) + "=";
        std::erase_if(env, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

// The pointers lead into the strings' own buffers, so `strings` must outlive them unchanged.
std::vector<char*> ExecPointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    char templ[] = "/tmp/scandor-child-XXXXXX";
    int fd = ::mkstemp(templ);
    if (fd < 0)
        throw std::runtime_error("cannot create an output file");
    outputPath_ = templ;

    std::vector<std::string> env = EnvironmentWith(environment);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> envp = ExecPointers(env), argv = ExecPointers(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Both streams share one file offset, so their writes follow each other instead of
    // overwriting.
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
}

ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        wait(std::chrono::seconds(10));
    }
    ::unlink(outputPath_.c_str());
}

std::string ChildProcess::output() const {
    std::ifstream in(outputPath_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (output().find(text) != std::string::npos)
            return true;
        // The program may write the text between the read above and its exit, so the finished file
        // is read once more.
        if (!running())
            return output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool ChildProcess::running() {
    // After reaping, the pid may belong to another process, so it is not waited for or signalled
    // again.
    if (reaped_)
        return false;
    pid_t r = ::waitpid(pid_, &status_, WNOHANG);
    if (r == pid_)
        reaped_ = true;
    return !reaped_;
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Death by a signal follows the shell's convention: SIGKILL (9) gives 137.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

void ChildProcess::kill(int signal) {
    if (running())
        ::kill(pid_, signal);
}
