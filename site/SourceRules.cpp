#include "site/SourceRules.h"

#include "platform/FileSystem.h"

#include <strings.h>

namespace {
bool endsWithPdf(const std::string& text) {
    return text.size() >= 4 && ::strcasecmp(text.c_str() + text.size() - 4, ".pdf") == 0;
}
} // namespace

long FileAgeMinutes(std::time_t fileTime, std::time_t now) {
    // A time ahead of the clock belongs to a file that is being written (or
    // to a clock that is wrong): it waits like a file written just now.
    if (fileTime > now)
        return 0;
    return static_cast<long>(now - fileTime) / 60;
}

bool IsScannedName(const std::string& name) {
    return !name.empty() && name[0] != '.' && endsWithPdf(name);
}

std::time_t GetFileDateTime(const std::string& path) {
    return platform::modificationTime(path).value_or(0);
}
