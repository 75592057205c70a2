#pragma once
// A service is stopped by SIGTERM (systemd, kill) or SIGINT (Ctrl+C). The
// runner finishes or abandons the step in hand and ends cleanly instead of
// dying in the middle of a copy.

namespace platform {

// From now on SIGTERM and SIGINT only set the flag below.
void catchStopSignals();
bool stopRequested();
// Sleeps up to `seconds`, in short steps, returning early once a stop is
// requested. True when the whole pause was slept.
bool pauseUnlessStopped(int seconds);

// True when this process may take leases on files of other users (root, or
// the lease capability): only then can it see who else holds a file open.
bool canWatchOthersFiles();

} // namespace platform
