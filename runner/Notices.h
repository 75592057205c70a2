#pragma once
// Lines worth writing once in the life of the runner, not in every pass: a
// link or a FIFO planted in a source folder stays there until somebody
// removes it, and a line every few seconds would bury everything else.
// Nothing here throws.
#include "runner/WriteLog.h"

#include <ctime>
#include <map>
#include <set>
#include <string>

class TNotices {
  public:
    // True the first time `key` is asked about.
    bool First(const std::string& key) { return seen_.insert(key).second; }
    // Whether `key` was asked about (First or Since) and not forgotten.
    bool Knows(const std::string& key) const { return seen_.contains(key) || since_.contains(key); }
    // When `key` was first asked about (`now` the first time), until it is
    // forgotten: how long something has lasted across passes.
    std::time_t Since(const std::string& key, std::time_t now) {
        return since_.emplace(key, now).first->second;
    }
    void Forget(const std::string& key) {
        seen_.erase(key);
        since_.erase(key);
    }
    // Forgets the keys that begin with `prefix`, continue without a further
    // '/', and are not among `kept`: what was said of the files of one
    // folder that are gone from it.
    void ForgetOthersIn(const std::string& prefix, const std::set<std::string>& kept) {
        for (auto it = seen_.lower_bound(prefix); it != seen_.end() && it->starts_with(prefix);)
            if (!kept.contains(*it) && it->find('/', prefix.size()) == std::string::npos) {
                since_.erase(*it);
                it = seen_.erase(it);
            } else {
                ++it;
            }
    }

  private:
    std::set<std::string> seen_;
    std::map<std::string, std::time_t> since_;
};

// Writes the line the first time it comes up in the life of the runner.
inline void WriteLogOnce(const LogSink& log, TNotices& notices, const std::string& message) {
    if (notices.First("line:" + message))
        WriteLog(log, message);
}
