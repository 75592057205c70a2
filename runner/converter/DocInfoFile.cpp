#include "DocInfoFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    throw std::system_error(error, std::generic_category(),
                            std::string(what) + " \"" + path + "\"");
}

} // namespace

void WriteDocInfoFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("Cannot create file", path, errno);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            Fail("Cannot write file", path, error);
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        Fail("Cannot write file", path, errno);
}
