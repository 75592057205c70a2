#include "runner/SourceScan.h"

#include "platform/FileSystem.h"
#include "runner/PendingFiles.h"
#include "runner/WriteLog.h"
#include "shared/ClientRoutines.h"
#include "shared/data/Data.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {
bool endsWithPdf(const std::string& text) {
    return text.size() >= 4 && ::strcasecmp(text.c_str() + text.size() - 4, ".pdf") == 0;
}
} // namespace

long FileAgeMinutes(std::time_t fileTime, std::time_t now) {
    return std::labs(static_cast<long>(now - fileTime)) / 60;
}

bool IsScannedName(const std::string& name, bool regularFile) {
    return regularFile && !name.empty() && name[0] != '.' && endsWithPdf(name);
}

void ScanSource(const std::string& source) { ScanFolder(StripTrailingBackslash(source)); }

void ScanFolder(const std::string& folder) {
    const int liveTime = DM->TaskTableFileLiveTime.AsInteger();
    const std::string dir = StripTrailingBackslash(folder);
    auto entries = platform::listDirectory(dir);
    if (!entries)
        return;
    for (const auto& entry : *entries) {
        if (!IsScannedName(entry.name, entry.regularFile))
            continue;
        const std::string path = dir + "/" + entry.name;
        if (liveTime > 0) {
            long age = FileAgeMinutes(GetFileDateTime(path), std::time(nullptr));
            if (age < liveTime) {
                WriteLog("File " + std::to_string(age) + " min. old, wait for next run " + path);
                continue;
            }
        }
        WriteLog("Add File: " + path);
        AddPendingFile(path);
    }
}

std::time_t GetFileDateTime(const std::string& path) {
    return platform::modificationTime(path).value_or(0);
}

void AddPendingFile(const std::string& path) {
    if (PendingFiles->Contains(path))
        return;
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return;
    if (::strcasecmp(path.c_str() + dot, ".pdf") == 0)
        PendingFiles->Add(path);
}
