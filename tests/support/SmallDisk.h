#pragma once
// A tiny file system (tmpfs of a few KiB) mounted on a folder for the
// length of a test, to make a disk full or read-only for real. Needs root;
// `mounted()` is false where mounting is not allowed.
#include <string>

class SmallDisk {
  public:
    SmallDisk(const std::string& folder, unsigned kibibytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Remounts read-only (true on success).
    bool makeReadOnly();

  private:
    std::string folder_;
    bool mounted_ = false;
};
