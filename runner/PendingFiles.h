#pragma once
// The paths of one task's source files that wait to be processed, in the
// order found. A local of the pass: filled by the scan, worked off by the
// file processing. Nothing here throws; First on an empty list is a fault
// of the caller.
#include <string>
#include <vector>

class TPendingFiles {
  public:
    void Clear() { paths_.clear(); }
    int Count() const { return static_cast<int>(paths_.size()); }
    const std::string& First() const { return paths_.front(); }
    const std::string& At(int index) const { return paths_.at(static_cast<std::size_t>(index)); }
    void DeleteFirst() { paths_.erase(paths_.begin()); }
    // Letter case ignored (ASCII), like the file systems the paths come from.
    bool Contains(const std::string& path) const;
    void Add(const std::string& path) { paths_.push_back(path); }

  private:
    std::vector<std::string> paths_;
};
