#include "ocr/PageSlots.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace glyphon {
namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

} // namespace

PageSlots::Slot::Slot(Slot&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PageSlots::Slot& PageSlots::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// Closing (not just unlocking) is what wakes the waiters: they watch for
// the close of a slot file.
PageSlots::Slot::~Slot() {
    if (fd_ >= 0)
        ::close(fd_);
}

PageSlots::PageSlots(std::string folder, int count)
    : folder_(std::move(folder)), count_(count < 1 ? 1 : count) {}

std::string PageSlots::slotPath(int index) const {
    return folder_ + "/Glyphon64-slot-" + std::to_string(index) + ".lock";
}

PageSlots::Slot PageSlots::acquire() const {
    // Watch before the first try, so that a slot freed between a failed try
    // and the wait still wakes us.
    Descriptor watch(::inotify_init1(IN_CLOEXEC));
    if (watch.get() >= 0 &&
        ::inotify_add_watch(watch.get(), folder_.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0)
        watch = Descriptor();

    std::vector<Descriptor> files;
    for (int i = 0; i < count_; ++i) {
        Descriptor fd(::open(slotPath(i).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
        if (fd.get() < 0)
            return Slot();
        files.push_back(std::move(fd));
    }

    // The start slot differs per process and thread, so that waiters do not
    // all pile onto slot 0 first.
    const int start = static_cast<int>((::getpid() + ::gettid()) % count_);
    for (;;) {
        for (int k = 0; k < count_; ++k) {
            Descriptor& fd = files[static_cast<size_t>((start + k) % count_)];
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
                return Slot(fd.release());
        }
        if (watch.get() < 0) {
            // No inotify (limit reached): wait on one slot; still no polling.
            Descriptor& fd = files[static_cast<size_t>(start)];
            while (::flock(fd.get(), LOCK_EX) != 0)
                if (errno != EINTR)
                    return Slot();
            return Slot(fd.release());
        }
        alignas(inotify_event) char events[4096];
        ssize_t n = ::read(watch.get(), events, sizeof events);
        if (n < 0 && errno != EINTR)
            watch = Descriptor();
    }
}

} // namespace glyphon
