#pragma once
// A file that appears under its name only complete and on disk: written
// under a hidden temporary name in the destination folder, flushed, synced
// and renamed to its name without ever replacing a file. A file that holds
// the name by then is renamed aside (" #001") first. Without commit() the
// temporary file is removed.
#include <cstdio>
#include <string>

namespace glyphon {

class DurableOutput {
  public:
    // Creates missing folders and the temporary file. Throws OutputError.
    explicit DurableOutput(std::string dest);
    ~DurableOutput();
    DurableOutput(const DurableOutput&) = delete;
    DurableOutput& operator=(const DurableOutput&) = delete;

    std::FILE* file() { return file_; }
    const std::string& temporaryPath() const { return tempPath_; }

    // Flushes, syncs and renames. Returns the name an older Dest was renamed
    // to, or the empty text. Throws OutputError; the temporary file is then
    // removed and an older Dest is left where it is or was renamed aside.
    std::string commit();

  private:
    std::string dest_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

// Installs handlers for SIGTERM, SIGINT and SIGHUP that remove the
// temporary file of the DurableOutput in progress before the program ends,
// so that a stopped program leaves no half-written file beside Dest.
void removeTemporaryFileOnSignal();

} // namespace glyphon
