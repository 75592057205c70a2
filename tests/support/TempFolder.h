#pragma once
// A fresh folder under the temporary folder, removed with everything in it
// when the test ends.
#include <string>
#include <sys/types.h>

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& root() const { return root_; }
    // root + "/" + relative ("." gives the root itself)
    std::string path(const std::string& relative) const;
    // Writes a file (creating missing folders) and returns its path.
    std::string write(const std::string& relative, const std::string& contents) const;
    std::string mkdir(const std::string& relative) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    void chmod(const std::string& relative, mode_t mode) const;
    // Sets the modification time to `secondsAgo` before now (negative: future).
    void age(const std::string& relative, long secondsAgo) const;

  private:
    std::string root_;
};
