#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Everything a started program needs is built before fork: after it only
// async-signal-safe calls are allowed.
std::vector<char*> argumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The caller's environment with TMPDIR set to `temporaryFolder` (as it is
// when that is empty), made before the fork: the child of a process with
// threads may only make async-signal-safe calls.
// Every process a held child's program starts inherits this entry with the
// program's own number: a descendant that left the program's session (a
// daemon of its own) is still found by it and ended with the program.
constexpr std::string_view ProgramMark = "SCANDOR_OCR_PROGRAM=";
constexpr std::size_t ProgramMarkDigits = 10;

std::string programMarkOf(long pid) {
    std::string digits = std::to_string(pid);
    return std::string(ProgramMark) +
           std::string(ProgramMarkDigits - std::min(ProgramMarkDigits, digits.size()), '0') +
           digits;
}

// In the forked child: writes its own number into the mark's digits, in
// place (nothing is allocated between fork and exec).
void stampProgramMark(char* mark) {
    long pid = ::getpid();
    for (std::size_t i = ProgramMarkDigits; i > 0; --i, pid /= 10)
        mark[ProgramMark.size() + i - 1] = static_cast<char>('0' + pid % 10);
}

// Kills every process whose environment carries the program's mark; true
// when one was found.
bool killMarkedProcesses(long pid) {
    const std::string mark = programMarkOf(pid);
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    std::string environment;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long other = std::strtol(entry->d_name, &end, 10);
        if (other <= 0 || *end != '\0')
            continue;
        const int fd = ::open(("/proc/" + std::string(entry->d_name) + "/environ").c_str(),
                              O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        environment.assign(1, '\0');
        char buffer[8192];
        for (ssize_t n;
             (n = ::read(fd, buffer, sizeof buffer)) > 0 && environment.size() < (1u << 20);)
            environment.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        if (environment.find('\0' + mark + '\0') != std::string::npos ||
            environment.ends_with('\0' + mark)) {
            ::kill(static_cast<pid_t>(other), SIGKILL);
            found = true;
        }
    }
    ::closedir(proc);
    return found;
}

std::vector<std::string> childEnvironment(const std::string& temporaryFolder) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        if ((temporaryFolder.empty() || std::string_view(*entry).substr(0, 7) != "TMPDIR=") &&
            !std::string_view(*entry).starts_with(ProgramMark))
            entries.emplace_back(*entry);
    if (!temporaryFolder.empty())
        entries.push_back("TMPDIR=" + temporaryFolder);
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the forked child: becomes the program, or reports why not through
// `report` and ends. Never returns. `envp` is the program's environment,
// the caller's when null.
[[noreturn]] void execProgram(const std::string& program, const std::vector<char*>& argv,
                              std::optional<unsigned> fileCreationMask, int report,
                              char* const* envp = nullptr,
                              const std::vector<int>* inherited = nullptr) {
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    if (fileCreationMask)
        ::umask(static_cast<mode_t>(*fileCreationMask & 0777));
    // The caller's stop signals are its own business, not the program's.
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // No descriptor of the caller reaches the program but those it is
    // handed, as 3, 4, ...: each (and the report pipe) is first moved above
    // them all, so that none is overwritten before it has been moved.
    constexpr unsigned MostHanded = 8;
    const unsigned handed =
        inherited ? static_cast<unsigned>(std::min<std::size_t>(inherited->size(), MostHanded)) : 0;
    const int above = static_cast<int>(3 + handed);
    int moved[MostHanded];
    if (handed > 0)
        report = ::fcntl(report, F_DUPFD_CLOEXEC, above);
    for (unsigned i = 0; i < handed; ++i)
        moved[i] = ::fcntl((*inherited)[i], F_DUPFD_CLOEXEC, above);
    for (unsigned i = 0; i < handed; ++i)
        if (moved[i] < 0 || ::dup2(moved[i], static_cast<int>(3 + i)) < 0) {
            int err = errno;
            [[maybe_unused]] auto n = ::write(report, &err, sizeof err);
            ::_exit(127);
        }
    ::syscall(SYS_close_range, 3U + handed, ~0U, CLOSE_RANGE_CLOEXEC);
    if (envp)
        ::execve(program.c_str(), argv.data(), envp);
    else
        ::execv(program.c_str(), argv.data());
    int err = errno;
    [[maybe_unused]] auto n = ::write(report, &err, sizeof err);
    ::_exit(127);
}

// Reads the child's report: nothing (the pipe closed by a successful exec)
// is success.
bool execSucceeded(int report) {
    int err = 0;
    ssize_t n;
    do {
        n = ::read(report, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report);
    return n == 0;
}

void waitFor(pid_t child, int* status) {
    while (::waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   std::optional<unsigned> fileCreationMask) {
    const std::vector<char*> argv = argumentVector(program, arguments);
    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it (close-on-exec), which the parent reads as success.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        execProgram(program, argv, fileCreationMask, report[1]);
    }
    ::close(report[1]);
    int status = 0;
    waitFor(child, &status);
    const bool executed = execSucceeded(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && executed;
}

HeldChild::HeldChild(long pid, int go, int report) : pid_(pid), go_(go), report_(report) {}

HeldChild::HeldChild(HeldChild&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), go_(std::exchange(other.go_, -1)),
      report_(std::exchange(other.report_, -1)) {}

HeldChild::~HeldChild() {
    if (pid_ <= 0)
        return;
    // Never released: closing the pipe ends the child before its program.
    ::close(go_);
    ::close(report_);
    waitFor(static_cast<pid_t>(pid_), nullptr);
}

bool HeldChild::release() {
    const pid_t child = static_cast<pid_t>(std::exchange(pid_, 0));
    const char go = 1;
    const bool sent = ::send(go_, &go, 1, MSG_NOSIGNAL) == 1;
    ::close(go_);
    if (!sent || !execSucceeded(report_)) {
        if (sent)
            report_ = -1; // closed by execSucceeded
        else
            ::close(report_);
        waitFor(child, nullptr);
        return false;
    }
    return true;
}

std::optional<HeldChild> startHeldChild(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        std::optional<unsigned> fileCreationMask,
                                        const std::string& temporaryFolder,
                                        const std::vector<int>& inherited) {
    const std::vector<char*> argv = argumentVector(program, arguments);
    std::vector<std::string> environment = childEnvironment(temporaryFolder);
    environment.push_back(programMarkOf(0));
    const std::vector<char*> envp = pointersTo(environment);
    char* const mark = environment.back().data();
    int report[2], go[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return std::nullopt;
    // A socket rather than a pipe: a child that died meanwhile must not
    // take the caller with it through SIGPIPE when it is let go.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return std::nullopt;
    }
    pid_t child = ::fork();
    if (child < 0) {
        for (int fd : {report[0], report[1], go[0], go[1]})
            ::close(fd);
        return std::nullopt;
    }
    if (child == 0) {
        ::setsid();
        stampProgramMark(mark);
        ::close(go[1]);
        // Only a parent that lives to let it go starts the program; its end
        // of the pipe closes with it, however it dies.
        char released = 0;
        ssize_t n;
        do {
            n = ::read(go[0], &released, 1);
        } while (n < 0 && errno == EINTR);
        if (n != 1)
            ::_exit(127);
        execProgram(program, argv, fileCreationMask, report[1], envp.data(), &inherited);
    }
    ::close(report[1]);
    ::close(go[0]);
    return HeldChild(static_cast<long>(child), go[1], report[0]);
}

std::optional<long> startChild(const std::string& program,
                               const std::vector<std::string>& arguments,
                               std::optional<unsigned> fileCreationMask,
                               const std::vector<int>& inherited) {
    auto held = startHeldChild(program, arguments, fileCreationMask, {}, inherited);
    if (!held)
        return std::nullopt;
    const long pid = held->pid();
    if (!held->release())
        return std::nullopt;
    return pid;
}

std::vector<EndedChild> reapChildren() {
    std::vector<EndedChild> ended;
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, WNOHANG);
        if (pid <= 0)
            break;
        ended.push_back({static_cast<long>(pid), WIFEXITED(status) ? WEXITSTATUS(status) : -1});
    }
    return ended;
}

bool childHasEnded() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

std::optional<int> collectChild(long pid) {
    if (pid <= 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(static_cast<pid_t>(pid), &status, WNOHANG) != static_cast<pid_t>(pid))
        return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void endProcessGroup(long pid) {
    if (pid <= 0)
        return;
    // Its own session made it the leader of its group; the group may be gone
    // while the leader lingers.
    if (::kill(-static_cast<pid_t>(pid), SIGKILL) != 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    // What left its session; again while one was found, for a descendant
    // that started another meanwhile.
    for (int round = 0; round < 5 && killMarkedProcesses(pid); ++round) {
    }
}

std::optional<std::uint64_t> processStartTime(long pid) {
    if (pid <= 0)
        return std::nullopt;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
    if (!f)
        return std::nullopt;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    // The command name may hold blanks and parentheses: the fields after it
    // start behind the last ')'.
    const char* rest = std::strrchr(buffer, ')');
    if (!rest)
        return std::nullopt;
    char state = 0;
    unsigned long long start = 0;
    // state is field 3, starttime field 22.
    if (std::sscanf(
            rest + 1,
            " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
            &state, &start) != 2)
        return std::nullopt;
    if (state == 'Z' || state == 'X')
        return std::nullopt; // ended, only not yet collected
    return start;
}

std::optional<std::string> ownStatusField(const std::string& name) {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return std::nullopt;
    const std::string prefix = name + ":";
    std::optional<std::string> value;
    char line[256];
    while (!value && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, prefix.c_str(), prefix.size()) == 0) {
            std::string rest = line + prefix.size();
            const auto first = rest.find_first_not_of(" \t");
            const auto last = rest.find_last_not_of(" \t\n");
            value =
                first == std::string::npos ? std::string() : rest.substr(first, last - first + 1);
        }
    std::fclose(status);
    return value;
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

long currentProcessId() {
    return static_cast<long>(::getpid());
}

long currentThreadId() {
    return static_cast<long>(::gettid());
}

int processorCount() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

void restartWithEnvironment(const std::string& name, const std::string& value, char** argv) {
    if (::setenv(name.c_str(), value.c_str(), 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
}

} // namespace platform
