#pragma once
// A service is stopped by SIGTERM (systemd, kill), SIGINT (Ctrl+C) or SIGHUP
// (its terminal closed). The runner finishes or abandons the step in hand
// and ends cleanly instead of dying in the middle of a copy.

#include <functional>

namespace platform {

// From now on SIGTERM, SIGHUP and SIGINT only set the flag below.
void catchStopSignals();
bool stopRequested();
// Sleeps up to `seconds`, in short steps, returning early once a stop is
// requested. True when the whole pause was slept.
bool pauseUnlessStopped(int seconds);
// Sleeps until `seconds()` seconds have passed since the pause began, or
// a stop is requested (false). `seconds` is asked at the start and then
// once a second, so that a changed length takes effect within a second: a
// shorter one ends the pause once its time is up, a longer one extends it.
// Ends early (true) as soon as `wake` answers true; it is asked every tenth
// of a second. True when the pause ended without a stop.
bool pauseUntil(const std::function<int()>& seconds, const std::function<bool()>& wake);

// For a program that waits in an event loop rather than in pauses (the
// configuration tool): from now on SIGTERM, SIGHUP and SIGINT each put their
// number into a pipe, whose reading end is returned (non-blocking,
// close-on-exec) for the loop to watch. The same pipe on every call; -1 when
// it cannot be made. A logout or shutdown without a session manager ends
// the tool with SIGHUP or SIGTERM, and it must save before it goes.
int stopSignalPipe();
// The number of a signal waiting in the pipe, 0 when none is waiting.
int takeStopSignal(int fd);

// True when this process may take leases on files of other users (root, or
// the lease capability): only then can it see who else holds a file open.
bool canWatchOthersFiles();

} // namespace platform
