#include "runner/SourceScan.h"

#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "shared/ClientRoutines.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <strings.h>

void NoteIrregularFile(const TaskContext& context, const std::string& path,
                       platform::EntryKind kind) {
    if (context.notices.First(path))
        context.WriteLog("Not a regular file, never read: " + path + " (" +
                         platform::describe(kind) + ")");
}

TPendingFiles ScanSource(const TaskContext& context) {
    TPendingFiles pending;
    ScanFolder(context, StripTrailingBackslash(context.task.source), pending);
    return pending;
}

void ScanFolder(const TaskContext& context, const std::string& folder, TPendingFiles& pending) {
    const int liveTime = context.task.fileLiveTime;
    const std::string dir = StripTrailingBackslash(folder);
    auto entries = platform::listDirectory(dir);
    if (!entries)
        return;
    // What is said of the folder's files is remembered while they are there.
    std::set<std::string> announced, young, listed, backups;
    for (const auto& entry : *entries) {
        if (!IsScannedName(entry.name) || entry.kind == platform::EntryKind::Directory)
            continue;
        const std::string path = dir + "/" + entry.name;
        if (entry.kind != platform::EntryKind::Regular) {
            NoteIrregularFile(context, path, entry.kind);
            continue;
        }
        listed.insert(BeingWrittenKey(path));
        backups.insert(BackupFailedKey(path));
        if (liveTime > 0) {
            const std::time_t written = GetFileDateTime(path);
            long age = FileAgeMinutes(written, std::time(nullptr));
            if (age < liveTime) {
                // Once while the file waits, however often it is written
                // meanwhile: thousands of young files, one dated years
                // ahead, or a writer touching them all every second would
                // otherwise fill the log. "Add File:" says the wait is over.
                const std::string key = "young: " + path;
                young.insert(key);
                if (context.notices.First(key))
                    context.WriteLog("File " + std::to_string(age) +
                                     " min. old, wait for next run " + path);
                continue;
            }
        }
        // A file held back while the OCR places are full stays in the list
        // pass after pass: it is announced once, and again once it has been
        // worked on and is still there.
        const std::string key = AddedFileKey(path);
        announced.insert(key);
        if (context.notices.First(key))
            context.WriteLog("Add File: " + path);
        AddPendingFile(pending, path);
    }
    context.notices.ForgetOthersIn(AddedFileKey(dir + "/"), announced);
    context.notices.ForgetOthersIn("young: " + dir + "/", young);
    context.notices.ForgetOthersIn(BeingWrittenKey(dir + "/"), listed);
    context.notices.ForgetOthersIn(BackupFailedKey(dir + "/"), backups);
}

std::string AddedFileKey(const std::string& path) {
    return "added: " + path;
}

std::string BeingWrittenKey(const std::string& path) {
    return "being written: " + path;
}

std::string BackupFailedKey(const std::string& path) {
    return "backup failed: " + path;
}

void AddPendingFile(TPendingFiles& pending, const std::string& path) {
    if (pending.Contains(path))
        return;
    auto slash = path.find_last_of('/');
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return;
    if (::strcasecmp(path.c_str() + dot, ".pdf") == 0)
        pending.Add(path);
}
