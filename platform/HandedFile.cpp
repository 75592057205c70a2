#include "platform/HandedFile.h"

#include <charconv>
#include <fcntl.h>
#include <string_view>

namespace platform {

FileDescriptor openForReading(const std::string& path) {
    constexpr std::string_view prefix = "/proc/self/fd/";
    if (path.starts_with(prefix)) {
        const char* digits = path.data() + prefix.size();
        const char* end = path.data() + path.size();
        int fd = -1;
        const auto [at, error] = std::from_chars(digits, end, fd);
        // Opening the name anew would check the file's rights once more.
        if (error == std::errc() && at == end && fd >= 0)
            return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    }
    return openFile(path, OpenMode::Read);
}

} // namespace platform
