#pragma once
// The command line the runner builds: six arguments of the form Key=value,
// each one argv entry, in any order.
#include <optional>
#include <string>
#include <vector>

namespace glyphon {

struct Arguments {
    std::string source;     // multi-page TIFF in the cache folder
    std::string dest;       // PDF to write
    std::string info;       // document-information file
    bool pdfa = false;      // PDFA=YES
    std::string callerId;   // PID=, the caller's identification text
    long callerProcess = 0; // I=, the caller's process number
};

// Parses argv[1..]. Keys are matched without regard to letter case, values
// are taken exactly as given. Throws UsageError naming the first missing,
// unknown, repeated or malformed argument.
Arguments parseArguments(const std::vector<std::string>& args);

// The Source value when one was given, even if the rest is wrong: the log
// goes beside it.
std::string findSourceArgument(const std::vector<std::string>& args);

// The first argument that is an option ("-x", "--x") rather than a
// Key=value: the runner never sends one, so it is a person's call.
std::optional<std::string> findOption(const std::vector<std::string>& args);

} // namespace glyphon
