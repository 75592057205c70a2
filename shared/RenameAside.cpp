#include "shared/RenameAside.h"

#include "platform/FileSystem.h"

#include <cstdio>
#include <sys/stat.h>

namespace {
bool entryExists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}
} // namespace

std::string RenamedAsideName(const std::string& path, unsigned number) {
    auto slash = path.find_last_of('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.find_last_of('.');
    size_t extStart = (dot == std::string::npos || dot < nameStart) ? path.size() : dot;
    char numberText[16];
    std::snprintf(numberText, sizeof numberText, " #%.3u", number);
    return path.substr(0, extStart) + numberText + path.substr(extStart);
}

bool RenameAside(const std::string& path) {
    if (!entryExists(path))
        return true;
    for (unsigned n = 1; n != 0; ++n) {
        std::string candidate = RenamedAsideName(path, n);
        if (entryExists(candidate))
            continue;
        switch (platform::renameNoReplace(path, candidate)) {
        case platform::RenameResult::Renamed:
            return true;
        case platform::RenameResult::TargetExists:
            continue; // taken between the look and the rename
        case platform::RenameResult::Failed:
            return !entryExists(path); // gone meanwhile counts as made room
        }
    }
    return false;
}
