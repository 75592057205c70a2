#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Starts `program` (executed exactly as given, never through a shell) with
// `arguments` as its argument list after argv[0]. The child runs in a
// session of its own, with standard input and output on /dev/null, no
// descriptor of the caller, the caller's environment and folder. It is
// never waited for and leaves no zombie behind: an intermediate child that
// ends at once hands it to init. True when the program was executed.
// `fileCreationMask`, when given, is the child's umask (the caller's
// otherwise).
bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                   std::optional<unsigned> fileCreationMask = std::nullopt);

// Starts `program` like startDetached, but as a child of the caller, so
// that its exit status can be collected (reapChildren). The process
// identifier, or nothing when the program could not be executed. The
// descriptors `inherited` become the program's descriptors 3, 4, ... in
// that order; no other descriptor of the caller reaches it.
std::optional<long> startChild(const std::string& program,
                               const std::vector<std::string>& arguments,
                               std::optional<unsigned> fileCreationMask = std::nullopt,
                               const std::vector<int>& inherited = {});

// A child whose program waits until it is released, so that the caller can
// first write down its process: one that is never released (the caller
// gave up, or died) ends before its program starts.
class HeldChild {
  public:
    HeldChild(long pid, int go, int report);
    HeldChild(HeldChild&& other) noexcept;
    HeldChild& operator=(HeldChild&&) = delete;
    ~HeldChild(); // ends and collects a child not released

    long pid() const { return pid_; }
    // Lets the program start; false when it could not be executed (the
    // child is collected then).
    bool release();

  private:
    long pid_;
    int go_;
    int report_;
};
// `temporaryFolder`, when not empty, is the program's TMPDIR; the rest of
// its environment is the caller's. `inherited` as for startChild.
std::optional<HeldChild> startHeldChild(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        std::optional<unsigned> fileCreationMask = std::nullopt,
                                        const std::string& temporaryFolder = {},
                                        const std::vector<int>& inherited = {});

struct EndedChild {
    long pid;
    int exitStatus; // -1 when ended by a signal
};
// Collects every child that has ended, without waiting for the others.
std::vector<EndedChild> reapChildren();
// True when a child has ended that is not collected yet; collects nothing.
bool childHasEnded();
// Collects the child `pid` if it has ended: its exit status (-1 when ended
// by a signal); nothing while it runs or when it is no child of this process.
std::optional<int> collectChild(long pid);
// Kills a program started by startChild or startHeldChild, with whatever it
// started in its session (SIGKILL to its process group) and, of a held
// child, every descendant that left the session (found by the mark that its
// environment inherits).
void endProcessGroup(long pid);

// When the process started (clock ticks since boot): with the identifier it
// names one process for good, as identifiers are reused. Nothing when no
// such process runs (an ended child not yet collected included).
std::optional<std::uint64_t> processStartTime(long pid);

// A field of this process's status in the kernel's own words ("Umask",
// "CapEff", ...), without the name; nothing when it cannot be read.
std::optional<std::string> ownStatusField(const std::string& name);

// This machine's name.
std::string hostName();

// The identifier of the calling process, and of the calling thread.
long currentProcessId();
long currentThreadId();

// Processors available now; at least 1.
int processorCount();

// Sets the environment variable and starts the running program afresh, in
// the same process, with the arguments `argv` (null-terminated). Returns
// only when that failed.
void restartWithEnvironment(const std::string& name, const std::string& value, char** argv);

} // namespace platform
