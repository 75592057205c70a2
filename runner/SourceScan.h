#pragma once
// Finds the PDF files of a task's source folder that are old enough. A
// folder that cannot be listed gives no file; nothing here throws.
#include "platform/FileSystem.h"
#include "runner/PendingFiles.h"
#include "runner/TaskContext.h"
#include "site/SourceRules.h"

#include <ctime>
#include <string>

// The ready files of the task's source folder, in the order found.
TPendingFiles ScanSource(const TaskContext& context);
// Appends the ready files of `folder` (the task's FileLiveTime applies),
// each announced with "Add File: " once until it is worked on.
void ScanFolder(const TaskContext& context, const std::string& folder, TPendingFiles& pending);
// Writes, once in the runner's life, that `path` is a link, FIFO, socket
// or device and will not be read.
void NoteIrregularFile(const TaskContext& context, const std::string& path,
                       platform::EntryKind kind);
// The key under which the runner remembers that it announced the file
// ("Add File: "), until the file is worked on or gone.
std::string AddedFileKey(const std::string& path);
// The key under which it remembers that it said the file is still being
// written, until the file is opened free or gone.
std::string BeingWrittenKey(const std::string& path);
// The key under which it remembers that the file's backup failed, until one
// is made or the file is gone.
std::string BackupFailedKey(const std::string& path);
// Appends the path when it is not listed yet and ends in ".pdf" (any case).
void AddPendingFile(TPendingFiles& pending, const std::string& path);
