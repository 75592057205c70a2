#pragma once
// Sleeping until some process closes a file in a folder.
#include "platform/FileDescriptor.h"

#include <string>

namespace platform {

class FileCloseWatch {
  public:
    // Closes from now on count. Not active when the system cannot watch the
    // folder (its limit of watches reached, for instance).
    explicit FileCloseWatch(const std::string& folder);

    bool active() const { return fd_.valid(); }
    // Blocks until a file in the folder was closed since the watch began
    // or the last wait returned; a signal may end the wait early. When the
    // watch breaks it becomes inactive and false is returned.
    bool wait();

  private:
    FileDescriptor fd_;
};

} // namespace platform
