#pragma once
// What every program of the service answers on its command line before it
// does anything else. An admin trying `--help` on a server, or a monitoring
// check with a mistyped option, must get an answer and an exit status, never
// a runner that starts working on the site's database.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The exit status of a call with a wrong option or argument, in every
// program.
inline constexpr int UsageExitStatus = 2;

struct ProgramHelp {
    std::string_view name; // as installed: "ScandorRun"
    std::string usage;     // the --help text, every line ending in '\n'
};

// The project's version, as CMake's project() gives it: "3.4.0.1".
std::string ProjectVersion();
// "<name> <version of the project>", without a line end.
std::string VersionLine(std::string_view name);

// When `args` (the arguments after the program's name) hold --help or
// --version, writes the usage or the version line to standard output and
// returns the exit status: 0, or 1 when the output could not be written.
// Nothing otherwise. Touches nothing else.
std::optional<int> AnswerHelpOrVersion(const ProgramHelp& program,
                                       const std::vector<std::string>& args);

// Writes "<name>: <problem>" and where the usage is to standard error and
// returns UsageExitStatus. The problem quotes what was typed: every control
// character and every byte that is no UTF-8 is written visibly (VisibleText).
int RefuseCall(std::string_view name, std::string_view problem);
