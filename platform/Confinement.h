#pragma once
// Narrows what the calling process may do, for a helper that parses input
// nobody vouches for (a PDF from a shared folder). Each call is one-way: a
// limit once set is never lifted again in this process or its children.
#include <cstdint>
#include <string>

namespace platform {

// No program this process executes from now on gains rights (set-user-ID
// bits and file capabilities are ignored), and every capability is given
// up: effective, permitted, inheritable, ambient and the bounding set, so
// that a root process keeps only what its user ID owns. True when done; on
// failure `error` says which step failed.
bool dropPrivileges(std::string& error);

// The most address space the process may map (RLIMIT_AS); no core file is
// written. True when set.
bool limitAddressSpace(std::uint64_t bytes);

// Whether the process may still gain rights or holds any capability.
bool holdsAnyCapability();

// The calling process is killed when the process that started it ends, and
// does not outlive it; false when that parent has gone already.
bool endWithParent(long parentPid);

} // namespace platform
