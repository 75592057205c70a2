#pragma once
// Lines worth writing once in the life of the runner, not in every pass: a
// link or a FIFO planted in a source folder stays there until somebody
// removes it, and a line every few seconds would bury everything else.
#include <set>
#include <string>

class TNotices {
  public:
    // True the first time `key` is asked about.
    bool First(const std::string& key) { return seen_.insert(key).second; }

  private:
    std::set<std::string> seen_;
};
