#pragma once
// Lines worth writing once in the life of the runner, not in every pass: a
// link or a FIFO planted in a source folder stays there until somebody
// removes it, and a line every few seconds would bury everything else.
#include "runner/WriteLog.h"

#include <set>
#include <string>

class TNotices {
  public:
    // True the first time `key` is asked about.
    bool First(const std::string& key) { return seen_.insert(key).second; }

  private:
    std::set<std::string> seen_;
};

// Writes the line the first time it comes up in the life of the runner.
inline void WriteLogOnce(const LogSink& log, TNotices& notices, const std::string& message) {
    if (notices.First("line:" + message))
        WriteLog(log, message);
}
