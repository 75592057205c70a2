#include "shared/RenameAside.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdio>

namespace {
// The longest name a folder entry may have on the file systems we write to.
constexpr size_t MaxNameBytes = 255;

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
} // namespace

std::string RenamedAsideName(const std::string& path, unsigned number) {
    auto slash = path.find_last_of('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.find_last_of('.');
    size_t extStart = (dot == std::string::npos || dot < nameStart) ? path.size() : dot;
    char numberText[16];
    std::snprintf(numberText, sizeof numberText, " #%.3u", number);
    const std::string suffix = numberText + path.substr(extStart);
    if (suffix.size() >= MaxNameBytes)
        return {};
    // A name at the limit loses the end of its stem, never its number or
    // extension, and never half a UTF-8 letter.
    size_t stemEnd = std::min(extStart, nameStart + (MaxNameBytes - suffix.size()));
    if (stemEnd < extStart)
        while (stemEnd > nameStart && continuationByte(path[stemEnd]))
            --stemEnd;
    return path.substr(0, stemEnd) + suffix;
}

std::optional<std::string> RenameAside(const std::string& path) {
    if (!platform::entryExists(path))
        return std::string();
    for (unsigned n = 1; n != 0; ++n) {
        std::string candidate = RenamedAsideName(path, n);
        if (candidate.empty())
            return std::nullopt; // no numbered name fits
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
