#include "ocr/DurableOutput.h"

#include "ocr/Errors.h"
#include "platform/FileSystem.h"
#include "shared/RenameAside.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace glyphon {
namespace {

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Read without changing it: umask() itself would change it for every thread.
mode_t currentUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    unsigned mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(status);
    }
    return static_cast<mode_t>(mask);
}

// The temporary file a signal handler may remove: a fixed buffer, since
// the handler may only make async-signal-safe calls. One output at a time.
char pendingTemporary[4096];
volatile std::sig_atomic_t pendingSet = 0;

void registerTemporary(const std::string& path) {
    if (path.size() >= sizeof pendingTemporary)
        return;
    pendingSet = 0;
    std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
    pendingSet = 1;
}

void onStopSignal(int signal) {
    if (pendingSet)
        ::unlink(pendingTemporary);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Attempts before giving up when other writers keep taking the name.
constexpr int kRenameAttempts = 100;

} // namespace

DurableOutput::DurableOutput(std::string dest) : dest_(std::move(dest)) {
    const std::string folder = platform::folderOf(dest_);
    if (!platform::makeDirectories(folder))
        throw OutputError(systemError("cannot create the folder " + folder));
    // A hidden name keeps the half-written file out of every folder scan.
    std::string templ = folder + "/." + nameOf(dest_) + ".glyphon-XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    // A stop signal between the creation and the registration would leave
    // the file behind: hold the signals back until the handler knows it.
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stops, signal);
    ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd >= 0)
        registerTemporary(buffer.data());
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd < 0)
        throw OutputError(systemError("cannot create a file in " + folder));
    tempPath_ = buffer.data();
    // mkostemp made it private; the PDF gets the usual rights of a new file.
    ::fchmod(fd, 0666 & ~currentUmask());
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        ::unlink(tempPath_.c_str());
        throw OutputError(systemError("cannot open " + tempPath_));
    }
}

DurableOutput::~DurableOutput() {
    pendingSet = 0;
    if (file_)
        std::fclose(file_);
    if (!committed_ && !tempPath_.empty())
        ::unlink(tempPath_.c_str());
}

std::string DurableOutput::commit() {
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) {
        std::string why = systemError("cannot write " + dest_);
        throw OutputError(why);
    }
    std::FILE* f = std::exchange(file_, nullptr);
    if (std::fclose(f) != 0)
        throw OutputError(systemError("cannot write " + dest_));

    std::string renamedAside;
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
        switch (platform::renameNoReplace(tempPath_, dest_)) {
        case platform::RenameResult::Renamed:
            pendingSet = 0;
            committed_ = true;
            platform::syncFolder(platform::folderOf(dest_));
            return renamedAside;
        case platform::RenameResult::TargetExists: {
            // Another document of the same name finished first: it keeps its
            // contents under a numbered name.
            std::string candidate;
            for (unsigned n = 1; n < 100000; ++n) {
                candidate = RenamedAsideName(dest_, n);
                struct stat st {};
                if (::lstat(candidate.c_str(), &st) != 0)
                    break;
            }
            if (!RenameAside(dest_))
                throw OutputError(systemError("cannot rename the existing " + dest_ + " aside"));
            renamedAside = candidate;
            break;
        }
        case platform::RenameResult::Failed:
            throw OutputError(systemError("cannot rename " + tempPath_ + " to " + dest_));
        }
    }
    throw OutputError("cannot take the name " + dest_ + ": other files keep taking it");
}

void removeTemporaryFileOnSignal() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace glyphon
