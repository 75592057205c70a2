/*
 * Builds folder paths and names as plain strings and leaves the system's part to the platform
 * layer. Folder results pass through StripTrailingBackslash, so that callers can append "/name"
 * without doubling the separator. Of these functions only GetBackupDateDir creates folders; it
 * takes the name from BackupDateDirName, which can also be asked alone.
 */
#include "shared/ClientRoutines.h"

#include "platform/FileSystem.h"
#include "platform/LocaleText.h"
#include "platform/Process.h"
#include "platform/Random.h"

#include <cstdlib>

std::string StripTrailingBackslash(const std::string& path) {
    // One separator goes, not all: "/a//" becomes "/a/", and "/" becomes the empty text.
    if (!path.empty() && path.back() == '/')
        return path.substr(0, path.size() - 1);
    return path;
}

std::string GetProgramDir() {
    std::string exe = platform::executablePath();
    auto slash = exe.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    // A program at the root keeps the root's own separator out: "" + "/Data".
    return StripTrailingBackslash(exe.substr(0, slash + 1));
}

std::string GetGUIDName() {
    unsigned char bytes[16];
    platform::randomBytes(bytes, sizeof bytes);
    // Six of the 128 bits are fixed here and below: 0xAB becomes 0x4B, so the 13th digit is 4 and
    // the 17th one of 8, 9, A or B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char hex[] = "0123456789ABCDEF";
    std::string name;
    for (int i = 0; i < 16; ++i) {
        // Hyphens before these bytes group the digits 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            name += '-';
        name += hex[bytes[i] >> 4];
        name += hex[bytes[i] & 0x0F];
    }
    return name;
}

std::string GetTempDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return StripTrailingBackslash(tmp && *tmp ? tmp : "/tmp");
}

std::string GetCacheDir() { return GetTempDir() + "/ScandorCache"; }

std::string RebasePath(const std::string& oldBase, const std::string& path,
                       const std::string& newBase) {
    std::string rest = StripTrailingBackslash(path);
    // With "/in/" as old base, "/in/a.tif" and "/out", 3 characters are cut and "/out/a.tif"
    // results. The minimum keeps substr from throwing when the path is shorter than the base.
    size_t cut = std::min(StripTrailingBackslash(oldBase).size(), rest.size());
    return StripTrailingBackslash(newBase) + rest.substr(cut);
}

bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                  std::optional<unsigned> fileCreationMask) {
    return platform::startDetached(program, arguments, fileCreationMask);
}

std::string BackupDateDirName(const std::string& base, std::time_t moment) {
    std::tm tm = platform::localCalendar(moment);
    // tm_year counts from 1900 and tm_mon from 0, so March is 2 there and 3 for longMonthName.
    return StripTrailingBackslash(base) + "/" + std::to_string(tm.tm_year + 1900) + "/" +
           platform::longMonthName(tm.tm_mon + 1);
}

std::string GetBackupDateDir(const std::string& base, std::time_t moment) {
    std::string dated = BackupDateDirName(base, moment);
    return platform::makeDirectories(dated) ? dated : StripTrailingBackslash(base);
}
