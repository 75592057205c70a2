#pragma once
// A new file that appears under its name only complete and on disk: it is
// written under a temporary name in the folder of its final name, flushed
// to disk, given its name without ever replacing a file, and the folder is
// flushed so that the name survives a crash as well. Until then nothing
// carries the final name; the temporary file is removed on every failure
// and whenever the object goes without commit().
//
// Errors: a failing call leaves errno telling why.
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <functional>
#include <string>

namespace platform {

class DurableFile {
  public:
    enum class StopSignals {
        Ignore,
        // The temporary file is removed when the program is stopped by
        // SIGTERM, SIGINT or SIGHUP (see removeDurableFileOnStopSignal).
        // One such file at a time per program.
        RemoveTemporary,
    };

    enum class Umask {
        Applies, // `rights` less the process's umask
        Ignored, // `rights` as given (a copy keeps its original's rights)
    };

    // Creates the temporary file "<folder of target>/<stem>XXXXXX" (a
    // stem with a leading dot keeps it out of every folder scan) with
    // `rights` (less the umask, or as given). A folder with a default ACL
    // gives the file its ACL instead of the umask, cut to those rights, as
    // for any file made there; the file takes the folder's group where the
    // program may give it (takeFolderGroup). When the creation fails the
    // object is not valid.
    DurableFile(std::string target, const std::string& stem, unsigned rights = 0666,
                StopSignals stop = StopSignals::Ignore, Umask umask = Umask::Applies);
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // True while the temporary file exists.
    bool valid() const { return !temporaryPath_.empty() && !committed_; }
    explicit operator bool() const { return valid(); }

    const std::string& target() const { return target_; }
    const std::string& temporaryPath() const { return temporaryPath_; }

    // The open temporary file (-1 once closed). Writers that open the file
    // by its temporary path work as well; the descriptor stays open until
    // close() or commit(), so nothing else may rely on locks of that file.
    int descriptor() const;
    // A buffered stream on the temporary file, made on first use; from then
    // on the stream is the only way to write. Null (errno set) when it
    // cannot be made.
    std::FILE* stream();

    // Writes out the stream's buffer and flushes the file to disk.
    bool flush();
    // Closes the temporary file; false when the system reports that the
    // bytes could not be written after all.
    bool close();

    // flush() and close() unless done, then gives the file its final name
    // without replacing anything and flushes the folder. On TargetExists
    // the temporary file stays, so that the caller may make room and call
    // commit() again.
    RenameResult commit();
    bool committed() const { return committed_; }

    // Removes the temporary file now.
    void discard();

  private:
    std::string target_;
    std::string temporaryPath_;
    FileDescriptor fd_;
    std::FILE* stream_ = nullptr;
    bool removeOnStop_ = false;
    bool committed_ = false;
};

// Installs handlers for SIGTERM, SIGINT and SIGHUP that remove the temporary
// file of the DurableFile in progress (made with RemoveTemporary) and then
// let the signal end the program as it would have, so that a stopped program
// leaves no half-written file beside its output.
void removeDurableFileOnStopSignal();

// The same, but the stop signals are taken by a thread of their own, which
// removes the temporary file and then calls `stopped` as ordinary code (it
// may log, and should end the program). Call it before any other thread is
// started: the signals are blocked for every thread made afterwards.
void handleStopSignalsOnThread(std::function<void(int signal)> stopped);

} // namespace platform
