#include "shared/RenameAside.h"

#include "platform/FileSystem.h"

#include <cstdio>

std::string RenamedAsideName(const std::string& path, unsigned number) {
    auto slash = path.find_last_of('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.find_last_of('.');
    size_t extStart = (dot == std::string::npos || dot < nameStart) ? path.size() : dot;
    char numberText[16];
    std::snprintf(numberText, sizeof numberText, " #%.3u", number);
    return path.substr(0, extStart) + numberText + path.substr(extStart);
}

std::optional<std::string> RenameAside(const std::string& path) {
    if (!platform::entryExists(path))
        return std::string();
    for (unsigned n = 1; n != 0; ++n) {
        std::string candidate = RenamedAsideName(path, n);
        if (platform::entryExists(candidate))
            continue;
        switch (platform::renameNoReplace(path, candidate)) {
        case platform::RenameResult::Renamed:
            return candidate;
        case platform::RenameResult::TargetExists:
            continue; // taken between the look and the rename
        case platform::RenameResult::Failed:
            // Gone meanwhile counts as made room.
            if (!platform::entryExists(path))
                return std::string();
            return std::nullopt;
        }
    }
    return std::nullopt;
}
