/*
 * Waits for file closes through an inotify descriptor, whose validity doubles as the active state.
 */
#include "platform/FolderWatch.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

FileCloseWatch::FileCloseWatch(const std::string& folder) : fd_(::inotify_init1(IN_CLOEXEC)) {
    if (fd_ && ::inotify_add_watch(fd_.get(), folder.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
        fd_.reset();
}

bool FileCloseWatch::wait() {
    if (!fd_)
        return false;
    alignas(inotify_event) char events[4096];
    // One read may take several queued events; their contents are dropped, since only the wake-up
    // matters.
    const ssize_t n = ::read(fd_.get(), events, sizeof events);
    if (n < 0 && errno != EINTR) {
        fd_.reset();
        return false;
    }
    return true;
}

} // namespace platform
