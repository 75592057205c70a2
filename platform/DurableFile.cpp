#include "platform/DurableFile.h"

#include "platform/Process.h"
#include "platform/Random.h"
#include "platform/SharedFolderRights.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Read without changing it: umask() itself would change it for every thread.
mode_t currentUmask() {
    const auto mask = ownStatusField("Umask");
    return static_cast<mode_t>(mask ? std::strtoul(mask->c_str(), nullptr, 8) : 022);
}

// The temporary file a signal handler may remove: a fixed buffer, since
// the handler may only make async-signal-safe calls.
char pendingTemporary[4096];
volatile std::sig_atomic_t pendingSet = 0;

void registerTemporary(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= sizeof pendingTemporary)
        return;
    pendingSet = 0;
    std::memcpy(pendingTemporary, path, length + 1);
    pendingSet = 1;
}

// Taken by the stop-signal thread while it removes the file, and while a
// file is created and registered, so neither sees half of the other.
std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

void onStopSignal(int signal) {
    if (pendingSet)
        ::unlink(pendingTemporary);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Six letters or digits from the system's random source, as mkstemp makes;
// empty (errno set) when the source fails.
std::string randomSuffix() {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    try {
        randomBytes(bytes, sizeof bytes);
    } catch (const std::exception&) {
        errno = EIO;
        return {};
    }
    std::string suffix;
    for (unsigned char b : bytes)
        suffix += letters[b % (sizeof letters - 1)];
    return suffix;
}

} // namespace

DurableFile::DurableFile(std::string target, const std::string& stem, unsigned rights,
                         StopSignals stop, Umask umask)
    : target_(std::move(target)), removeOnStop_(stop == StopSignals::RemoveTemporary) {
    const std::string folder = folderOf(target_);
    // The rights go to open() itself: only there does the kernel cut a
    // default ACL of the folder to them. A chmod afterwards would set the
    // ACL's mask and other entries to the rights instead, opening what the
    // folder's ACL keeps closed or closing what it opens.
    const mode_t mode = static_cast<mode_t>(rights & 07777) &
                        (umask == Umask::Applies ? ~currentUmask() : static_cast<mode_t>(07777));
    // A stop signal between the creation and the registration would leave
    // the file behind: hold the signals back until the handler knows it.
    sigset_t stops, previous;
    if (removeOnStop_) {
        sigemptyset(&stops);
        for (int signal : kStopSignals)
            sigaddset(&stops, signal);
        ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
    }
    std::string path;
    {
        std::unique_lock<std::mutex> registering(registryLock(), std::defer_lock);
        if (removeOnStop_)
            registering.lock();
        for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
            const std::string suffix = randomSuffix();
            if (suffix.empty())
                break;
            path = folder + "/" + stem + suffix;
            fd_.reset(
                ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (!fd_ && errno != EEXIST)
                break;
        }
        if (fd_ && removeOnStop_)
            registerTemporary(path.c_str());
    }
    if (removeOnStop_) {
        const int saved = errno;
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        errno = saved;
    }
    if (!fd_)
        return;
    temporaryPath_ = path;
    const int saved = errno;
    // Without a default ACL the kernel took the umask away; rights asked
    // for as given are set in full.
    if (umask == Umask::Ignored && !hasDefaultAcl(folder))
        ::fchmod(fd_.get(), mode);
    takeFolderGroup(fd_.get(), folder);
    errno = saved;
}

DurableFile::~DurableFile() {
    if (!committed_)
        discard();
}

int DurableFile::descriptor() const {
    return stream_ ? ::fileno(stream_) : fd_.get();
}

std::FILE* DurableFile::stream() {
    if (stream_ || !fd_)
        return stream_;
    stream_ = ::fdopen(fd_.get(), "wb");
    if (stream_)
        fd_.release();
    return stream_;
}

bool DurableFile::flush() {
    if (stream_)
        return std::fflush(stream_) == 0 && ::fsync(::fileno(stream_)) == 0;
    if (!fd_) {
        errno = EBADF;
        return false;
    }
    return ::fsync(fd_.get()) == 0;
}

bool DurableFile::close() {
    if (stream_)
        return std::fclose(std::exchange(stream_, nullptr)) == 0;
    return fd_.close();
}

RenameResult DurableFile::commit() {
    if (!valid()) {
        errno = ENOENT;
        return RenameResult::Failed;
    }
    if ((stream_ || fd_) && (!flush() || !close()))
        return RenameResult::Failed;
    const RenameResult result = renameNoReplace(temporaryPath_, target_);
    if (result == RenameResult::Renamed) {
        committed_ = true;
        if (removeOnStop_)
            pendingSet = 0;
        // The new name must survive a crash as well as the bytes.
        syncFolder(folderOf(target_));
    }
    return result;
}

void DurableFile::discard() {
    if (!valid() || committed_)
        return;
    const int saved = errno;
    if (stream_)
        std::fclose(std::exchange(stream_, nullptr));
    fd_.reset();
    ::unlink(temporaryPath_.c_str());
    // Only now: a stop signal until here still removes the file.
    if (removeOnStop_)
        pendingSet = 0;
    temporaryPath_.clear();
    errno = saved;
}

void handleStopSignalsOnThread(std::function<void(int signal)> stopped) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : kStopSignals)
        sigaddset(&stops, signal);
    ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops, stopped = std::move(stopped)] {
        int signal = 0;
        while (::sigwait(&stops, &signal) != 0) {
        }
        {
            std::lock_guard<std::mutex> removing(registryLock());
            if (pendingSet)
                ::unlink(pendingTemporary);
            pendingSet = 0;
        }
        stopped(signal);
    }).detach();
}

void removeDurableFileOnStopSignal() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace platform
