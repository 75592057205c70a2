#pragma once
#include <cstdio>
#include <string>

// Where the runner's lines go: standard output, or a file in tests. The
// program block owns one and hands it down with each task's context.
class LogSink {
  public:
    explicit LogSink(std::FILE* stream = stdout) : stream_(stream) {}
    std::FILE* stream() const { return stream_; }

  private:
    std::FILE* stream_;
};

// One console line: the local date and time in the locale's formats, ": ",
// the message and one blank. Control characters of the message (from file
// names) are written escaped, so one call is always one line. Flushed at
// once (the runner often writes into a pipe or the journal). Throws nothing:
// a line that cannot be written is lost, never the work it tells of.
void WriteLog(const LogSink& log, const std::string& message);
