/*
 * Turns the text of a settings file into a Settings value that starts as the defaults and is
 * overwritten key by key. loadSettings reads the file and hands its text to parseSettings, which
 * splits it into lines and passes values that need conversion or a check to the small helpers.
 * Those report failure by returning false instead of throwing, so one bad line costs only its own
 * setting and adds an entry to `problems`.
 */
#include "ocr/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

namespace glyphon {
namespace {

// Blank text gives an empty string. The '\r' is stripped as well, so files with CRLF line ends
// work.
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::string lower(std::string s) {
    // tolower is undefined for negative char values, hence the unsigned char parameter.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool parseInt(const std::string& text, int lo, int hi, int& out) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must use up the whole text: "80%" and an empty value both fail. `out` is written
    // only on success, so the caller's value survives a failure.
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Seconds with an optional fraction, read in the C locale.
bool parseSeconds(const std::string& text, std::chrono::milliseconds& out) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double seconds = -1;
    // eof() refuses trailing characters such as the "s" of "90s"; the negated comparison also
    // refuses NaN.
    if (!(in >> seconds) || !in.eof() || !(seconds >= 0) || seconds > 86400)
        return false;
    // Rounded up, because 0 means no limit: 0.0004 seconds becomes 1 ms, not 0.
    out = std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
    return true;
}

bool parseYesNo(const std::string& text, bool& out) {
    const std::string value = lower(text);
    if (value == "yes" || value == "true" || value == "1")
        out = true;
    else if (value == "no" || value == "false" || value == "0")
        out = false;
    else
        return false;
    return true;
}

bool parseNumber(const std::string& text, double lo, double hi, float& out) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = -1;
    if (!(in >> v) || !in.eof() || !(v >= lo) || v > hi)
        return false;
    out = static_cast<float>(v);
    return true;
}

// Checks the characters only; whether the language data exist shows when Recognizer loads them.
bool validLanguages(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '_' || c == '-';
    });
}

} // namespace

std::vector<std::string> languageList(const std::string& languages) {
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= languages.size()) {
        // Without a further '+', find gives npos and min turns it into the text's end. "deu++eng"
        // yields ends 3, 4 and 8; the empty piece at 4 is skipped.
        const size_t end = std::min(languages.find('+', start), languages.size());
        if (end > start)
            list.push_back(languages.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

Settings defaultSettings(int cores) {
    Settings s;
    // At least one page at a time, even when `cores` is 0 or negative.
    s.pagesAtOnce = std::max(1, cores);
    return s;
}

Settings parseSettings(const std::string& text, int cores) {
    Settings s = defaultSettings(cores);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so messages give the line's real
        // place in the file.
        ++number;
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first '=' separates, so a path may contain others.
        auto eq = line.find('=');
        std::string where = "settings line " + std::to_string(number);
        if (eq == std::string::npos) {
            s.problems.push_back(where + " has no '=': \"" + line + "\"");
            continue;
        }
        std::string key = lower(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        bool ok = true;
        if (key == "languages") {
            ok = validLanguages(value);
            if (ok)
                s.languages = value;
        } else if (key == "pagesatonce") {
            ok = parseInt(value, 1, 1024, s.pagesAtOnce);
        } else if (key == "pagetimelimit") {
            ok = parseSeconds(value, s.pageTimeLimit);
        } else if (key == "jpegquality") {
            ok = parseInt(value, 1, 100, s.jpegQuality);
        } else if (key == "languagedata") {
            ok = !value.empty();
            if (ok)
                s.languageData = value;
        } else if (key == "colorprofile") {
            ok = !value.empty();
            if (ok)
                s.colorProfile = value;
        } else if (key == "turnupright") {
            ok = parseYesNo(value, s.turnUpright);
        } else if (key == "orientationconfidence") {
            ok = parseNumber(value, 0, 100, s.orientationConfidence);
        } else if (key == "deskew") {
            ok = parseYesNo(value, s.deskew);
        } else if (key == "pagetrace") {
            // Unlike the other paths, this one may be empty.
            s.pageTrace = value;
        } else {
            // Cut from the line again to show the key as typed, not in lower case.
            s.problems.push_back(where + ": unknown setting \"" + trim(line.substr(0, eq)) + "\"");
            continue;
        }
        if (!ok)
            s.problems.push_back(where + ": unusable value \"" + value + "\", default kept");
    }
    return s;
}

Settings loadSettings(const std::string& path, int cores) {
    std::error_code ec;
    // With an error_code, exists() returns false on an error instead of throwing.
    if (!std::filesystem::exists(path, ec))
        return defaultSettings(cores);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Settings s = defaultSettings(cores);
        s.problems.push_back("cannot read the settings file " + path);
        return s;
    }
    std::ostringstream text;
    // An empty file leaves the text empty, which parses to the plain defaults.
    text << in.rdbuf();
    return parseSettings(text.str(), cores);
}

} // namespace glyphon
