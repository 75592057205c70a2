/*
 * Checks the command line in stages and fills an Arguments only from a complete set.
 * parseArguments first collects the pairs, refusing unknown and repeated keys, then looks for
 * missing ones, and only then judges the values. The two find functions work on the raw list
 * without throwing, so they can serve a call that parseArguments refuses.
 */
#include "ocr/Arguments.h"

#include "ocr/Errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace glyphon {
namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

const char* const kKeys[] = {"SOURCE", "DEST", "INFO", "PDFA", "PID", "I"};

// Splits at the first '=' only, so "Dest=a=b.pdf" gives DEST and "a=b.pdf". Without an '=' the
// outputs stay untouched.
bool splitArgument(const std::string& arg, std::string& key, std::string& value) {
    auto eq = arg.find('=');
    if (eq == std::string::npos)
        return false;
    key = upper(arg.substr(0, eq));
    value = arg.substr(eq + 1);
    return true;
}

} // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
    std::map<std::string, std::string> values;
    for (const auto& arg : args) {
        std::string key, value;
        if (!splitArgument(arg, key, value) ||
            std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
            throw UsageError("unknown argument \"" + arg + "\"");
        if (!values.emplace(key, value).second)
            throw UsageError("argument " + key + " given twice");
    }
    for (const char* key : kKeys)
        if (!values.count(key))
            throw UsageError(std::string("missing argument ") + key + "=");

    Arguments a;
    a.source = values["SOURCE"];
    a.dest = values["DEST"];
    a.info = values["INFO"];
    a.callerId = values["PID"];
    // PID is left out here: its text may be empty.
    for (const char* key : {"SOURCE", "DEST", "INFO"})
        if (values[key].empty())
            throw UsageError(std::string("argument ") + key + "= is empty");

    std::string pdfa = upper(values["PDFA"]);
    if (pdfa != "YES" && pdfa != "NO")
        throw UsageError("PDFA= must be YES or NO, not \"" + values["PDFA"] + "\"");
    a.pdfa = pdfa == "YES";

    const std::string& pid = values["I"];
    // from_chars skips no blanks and stops at the first character that is no digit, so the end is
    // compared too: "12a" is refused, as are " 12" and a number too large for long. "-5" parses
    // and fails the sign test; 0 passes.
    auto [end, ec] = std::from_chars(pid.data(), pid.data() + pid.size(), a.callerProcess);
    if (pid.empty() || ec != std::errc() || end != pid.data() + pid.size() || a.callerProcess < 0)
        throw UsageError("I= must be a process number, not \"" + pid + "\"");
    return a;
}

std::optional<std::string> findOption(const std::vector<std::string>& args) {
    for (const auto& arg : args)
        if (arg.size() > 1 && arg[0] == '-')
            return arg;
    return std::nullopt;
}

// An empty result means either no Source or an empty one.
std::string findSourceArgument(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        std::string key, value;
        if (splitArgument(arg, key, value) && key == "SOURCE")
            return value;
    }
    return {};
}

} // namespace glyphon
