#include "platform/Confinement.h"

#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

std::string why(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

} // namespace

bool dropPrivileges(std::string& error) {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        error = why("no new privileges");
        return false;
    }
    // The bounding set first: dropping from it needs CAP_SETPCAP, which the
    // capset below takes away. A process without it has nothing there to
    // lose beyond what it cannot use.
    for (unsigned long cap = 0; cap <= 63; ++cap)
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1 &&
            ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EPERM) {
            error = why("capability bounding set");
            return false;
        }
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    // Nothing to give up: a sandbox that refuses capset (a system call
    // filter) then costs nothing.
    if (!holdsAnyCapability())
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0) {
        error = why("capabilities");
        return false;
    }
    return true;
}

bool limitAddressSpace(std::uint64_t bytes) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit space{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return ::setrlimit(RLIMIT_AS, &space) == 0;
}

bool holdsAnyCapability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return true;
    for (const auto& part : data)
        if (part.effective || part.permitted || part.inheritable)
            return true;
    return false;
}

bool endWithParent(long parentPid) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0)
        return false;
    // The parent may have ended before the request was made.
    return static_cast<long>(::getppid()) == parentPid;
}

} // namespace platform
