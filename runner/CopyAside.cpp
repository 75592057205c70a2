#include "runner/CopyAside.h"

#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "shared/RenameAside.h"

bool RenameExistingFile(const std::string& path) {
    return RenameAside(path).has_value();
}

bool MakeRoom(const LogSink& log, const std::string& path, const char* lineStart) {
    // The name itself, never what it points to: a link or a device there is
    // renamed aside like a file, unopened.
    const platform::EntryKind kind = platform::entryKindOf(path);
    if (kind == platform::EntryKind::Missing || kind == platform::EntryKind::Directory)
        return true;
    WriteLog(log, lineStart + path + " existiert bereits und wird umbenannt");
    return RenameExistingFile(path);
}

bool CopyWithRename(const LogSink& log, int source, const std::string& sourceName,
                    const std::string& target, const char* lineStart, std::string& error) {
    if (!MakeRoom(log, target, lineStart)) {
        error = "an older file of the name could not be renamed aside";
        return false;
    }
    return platform::copyOpenFileDurably(source, sourceName, target, error);
}
