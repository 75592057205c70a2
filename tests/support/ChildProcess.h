#pragma once
// A real program started by a test, its standard output and error going to
// a file that the test can read while the program runs.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
  public:
    // Starts `program` with `arguments`; `environment` entries "NAME=value"
    // are added to the test's own environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});
    ~ChildProcess(); // kills the program if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string output() const;
    // Waits until the output contains `text`; false on timeout or exit.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    // Waits for the exit; returns the exit status, or -1 on timeout.
    int wait(std::chrono::milliseconds timeout);
    void kill(int signal);
    bool running();

  private:
    pid_t pid_ = -1;
    std::string outputPath_;
    bool reaped_ = false;
    int status_ = 0;
};

// The test's own environment with `changes` made: "NAME=value" sets a
// variable, a bare "NAME" removes it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);
// Pointers to `strings`, ended by a null pointer, as exec wants them.
std::vector<char*> ExecPointers(std::vector<std::string>& strings);

// The folder of the project's programs (build/bin).
std::string ProgramDir();
