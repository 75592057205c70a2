#pragma once
#include <cstdio>
#include <string>

// Where the runner's lines go: standard output, or a file in tests.
extern std::FILE* LogStream;

// One console line: the local date and time in the locale's formats, ": ",
// the message and one blank. Flushed at once (the runner often writes into
// a pipe or the journal).
void WriteLog(const std::string& message);
