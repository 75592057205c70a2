#pragma once
// Turns each pending source file into work for the OCR program: the
// destination name is cleared, the original backed up, the PDF rendered to
// a TIFF and an information file in the cache folder, the OCR program
// started (or the original copied), and the source file deleted.
//
// An original is deleted only once its backup is on disk, and no file in a
// destination or backup folder is ever replaced.
#include "runner/FileOutcome.h"
#include "runner/PendingFiles.h"
#include "runner/TaskContext.h"

#include <string>

// Works off the list, pausing WaitFoNextFile seconds after each file handed
// on. An error ends the list for this pass.
void ProcessPendingFiles(const TaskContext& context, TPendingFiles& pending);
// Everything up to the hand-off; deleting the source is the caller's, from
// the outcome.
FileOutcome ProcessFile(const TaskContext& context, const std::string& path);
// Waits (one line a second) while `path` is in use, at most `minutes`.
void WaitForFile(const TaskContext& context, const std::string& path, int minutes);
bool IsFileInUse(const std::string& path);
// True when no file `path` exists or it was renamed aside.
bool RenameExistingFile(const std::string& path);
// Copies `source` to `target`, renaming an older `target` aside first.
bool CopyWithRename(const TaskContext& context, const std::string& source, const std::string& target);
// Copies the source file into the task's backup folder.
bool BackupFile(const TaskContext& context, const std::string& path);
