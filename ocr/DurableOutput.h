#pragma once
// The searchable PDF as a platform::DurableFile: it appears under its name
// only complete and on disk. A file that holds the name by then is renamed
// aside (" #001") first. Without commit() the temporary file is removed,
// also when the program is stopped by a signal (see main.cpp).
#include "platform/DurableFile.h"

#include <cstdio>
#include <optional>
#include <string>

namespace glyphon {

class DurableOutput {
  public:
    // Creates missing folders and the temporary file. Throws OutputError.
    explicit DurableOutput(std::string dest);
    DurableOutput(const DurableOutput&) = delete;
    DurableOutput& operator=(const DurableOutput&) = delete;

    std::FILE* file() { return file_->stream(); }
    const std::string& temporaryPath() const { return file_->temporaryPath(); }

    // Flushes, syncs and closes the file under its temporary name, where its
    // identity (inode, size, time) is already the one Dest will have.
    // Throws OutputError.
    void finish();
    // finish() unless done, then renames. Returns the name an older Dest was renamed
    // to, or the empty text. Throws OutputError; the temporary file is then
    // removed and an older Dest is left where it is or was renamed aside.
    std::string commit();

  private:
    std::string dest_;
    std::optional<platform::DurableFile> file_;
    bool finished_ = false;
};

} // namespace glyphon
