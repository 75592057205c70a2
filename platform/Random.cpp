/*
 * Fills a buffer from getrandom, looping because a call may deliver fewer bytes than asked or be
 * interrupted by a signal; size 0 makes no call.
 */
#include "platform/Random.h"

#include <cerrno>
#include <sys/random.h>
#include <system_error>

namespace platform {

void randomBytes(unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::getrandom(out + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace platform
