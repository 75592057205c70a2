#include "shared/ProgramOptions.h"

#include "shared/VisibleText.h"

#include "ScandorVersion.h"

#include <algorithm>
#include <cstdio>

namespace {

bool writeAll(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

bool given(const std::vector<std::string>& args, std::string_view option) {
    return std::find(args.begin(), args.end(), option) != args.end();
}

} // namespace

std::string ProjectVersion() {
    return SCANDOR_VERSION;
}

std::string VersionLine(std::string_view name) {
    return std::string(name) + " " + ProjectVersion();
}

std::optional<int> AnswerHelpOrVersion(const ProgramHelp& program,
                                       const std::vector<std::string>& args) {
    // Help wins over everything else on the line, as with the GNU tools:
    // whoever asks for it has not got the call right yet.
    if (given(args, "--help"))
        return writeAll(stdout, program.usage) ? 0 : 1;
    if (given(args, "--version"))
        return writeAll(stdout, VersionLine(program.name) + "\n") ? 0 : 1;
    return std::nullopt;
}

int RefuseCall(std::string_view name, std::string_view problem) {
    // The problem may quote what was typed, a file name among it.
    writeAll(stderr, std::string(name) + ": " + VisibleText(problem) + "\nTry '" +
                         std::string(name) + " --help' for the usage.\n");
    return UsageExitStatus;
}
