#include "platform/Terminal.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> readSecretFromTerminal(const std::string& prompt) {
    // The terminal itself, not standard input: the answer must come from a
    // person, never from a pipe that happens to be there.
    FileDescriptor tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty)
        return std::nullopt;
    termios before{};
    if (::tcgetattr(tty.get(), &before) != 0)
        return std::nullopt;
    termios quiet = before;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    if (::write(tty.get(), prompt.data(), prompt.size()) < 0 ||
        ::tcsetattr(tty.get(), TCSAFLUSH, &quiet) != 0)
        return std::nullopt;
    std::string line;
    char c = 0;
    bool ended = false;
    while (::read(tty.get(), &c, 1) == 1) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line += c;
    }
    ::tcsetattr(tty.get(), TCSAFLUSH, &before);
    if (!ended)
        return std::nullopt;
    return line;
}

} // namespace platform
