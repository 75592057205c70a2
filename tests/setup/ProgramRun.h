#pragma once
// A program run to its end with its standard output and error kept apart,
// for the tests that check which of the two an answer goes to.
#include <chrono>
#include <string>
#include <vector>

struct ProgramResult {
    int status = -1; // the exit status; -1 when the program had to be killed
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` and standard input from /dev/null.
// `environment` entries "NAME=value" are set, a bare "NAME" is removed from
// the test's own environment. A program still running after `timeout` is
// killed.
ProgramResult RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {},
                       std::chrono::seconds timeout = std::chrono::seconds(60));
