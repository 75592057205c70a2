#pragma once
// Asking the person at the controlling terminal for a secret.
#include <optional>
#include <string>

namespace platform {

// Writes `prompt` to the controlling terminal and reads one line there with
// echo off (the line break is not part of the answer). Nothing when the
// program has no terminal or the line cannot be read.
std::optional<std::string> readSecretFromTerminal(const std::string& prompt);

} // namespace platform
