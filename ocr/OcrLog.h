#pragma once
// The program's only voice: Glyphon64.log in the folder of the Source file.
// Every line carries the local time and the caller; lines of several
// processes never mix (each line is one append under a file lock). When the
// log reaches its size limit it becomes Glyphon64.log.1 (replacing an older
// one) and a new log begins, so the two together stay bounded. Failing to
// log never stops the work. Thread-safe.
//
// The log lies in a folder that others may be able to plant names in: it is
// never opened through a link, and it is created for the running user alone.
// Names come from whoever can write to a share: a control character in them
// is written escaped (see shownName), so that a line stays a line.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

namespace glyphon {

class OcrLog {
  public:
    static constexpr std::size_t kDefaultLimit = 1024 * 1024;

    // `caller` is put in front of every message, e.g. "I=4711 PID=...".
    OcrLog(std::string path, std::string caller, std::size_t limitBytes = kDefaultLimit);

    void write(const std::string& message);
    const std::string& path() const { return path_; }

    // Opens the log (creating it when missing) without writing: nothing when
    // lines can be written, otherwise why not, in words for stderr.
    std::optional<std::string> check() const;

  private:
    std::string path_;
    std::string caller_;
    std::size_t limit_;
    std::mutex mutex_;
};

// A file name as a log message shows it: control characters escaped, so
// that a newline or a terminal sequence in a name cannot fake or end a line.
std::string shownName(const std::string& name);

// The log path for a Source path: its folder + "/Glyphon64.log".
std::string logPathBeside(const std::string& sourcePath, const std::string& fallbackFolder);

} // namespace glyphon
