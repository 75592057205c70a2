#pragma once
// Turns each pending source file into work for the OCR program: the
// destination name is cleared, the original backed up, the PDF rendered to
// a TIFF and an information file in the cache folder, the OCR program
// started (or the original copied), and the source file deleted.
//
// An original is deleted only once its backup is on disk and only while its
// name still stands for the very file that was backed up; no file in a
// destination or backup folder is ever replaced. A source is opened once,
// and the backup, the rendering and the copy all read that one open file.
#include "platform/RegularFile.h"
#include "runner/Coordination.h"
#include "runner/FileOutcome.h"
#include "runner/PendingFiles.h"
#include "runner/TaskContext.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A source file as it was opened for processing.
struct TSourceFile {
    std::string path;
    platform::OpenedFile file;

    int fd() const { return file.fd.get(); }
};

// The identity of the source as it was opened, as a job records it.
std::string SourceIdentityText(const TSourceFile& source);

class TRenderings;

// Works off the list, pausing WaitFoNextFile seconds after each file handed
// on; each file is claimed first among the runners of the database, and
// one that another runner holds is passed over. While as many OCR programs
// run as the runner may start (OcrProgramCap), no further file is taken:
// the rest of the list waits in the source. A file's rendering is begun in
// `renderings` and the list left there: its file goes on once the
// rendering ends (SettleRenderings), and while it runs the task takes no
// other file. Between files the renderings and the OCR programs that have
// ended are settled. An error ends the list for this pass with its line;
// nothing is thrown.
struct TListResult {
    int handedOn = 0;      // files handed to an OCR program
    bool heldBack = false; // the places were full before the list's end
    // A document's pages did not fit into the cache: no more files are
    // rendered until it has more room.
    bool cacheWithoutRoom = false;
};
TListResult ProcessPendingFiles(const TaskContext& context, TPendingFiles& pending,
                                TRenderings& renderings);
// Everything up to the rendering: nothing when the rendering has begun in
// `renderings` (which then holds `claim` and the source), else the outcome
// with its line. Deleting the source is the caller's, from the outcome.
// Nothing is thrown.
std::optional<FileOutcome> BeginFile(const TaskContext& context, TSourceFile& source,
                                     std::unique_ptr<TFileClaim>& claim, TRenderings& renderings);
// Goes on with every file whose rendering has ended, as a file is
// processed after its rendering: the job recorded, the OCR program started
// or queued (or the original copied), the source deleted. What came of
// them; nothing is thrown.
struct TSettledRenderings {
    int handedOn = 0;
    // The cache folders that had no room for a document's pages.
    std::vector<std::string> cacheWithoutRoom;
};
TSettledRenderings SettleRenderings(TRenderings& renderings);
// Whether the file `source` may go on to `path`: false while an older file
// there is held open for writing, said once when the wait begins and once
// when it ends; true once it is free or `minutes` have passed.
bool WaitForFile(const TaskContext& context, const std::string& source, const std::string& path,
                 int minutes);
bool IsFileInUse(const std::string& path);
// Copies the source file into the task's backup folder; `backupPath`
// receives where the copy is. A copy that would leave less than the
// volume's reserve free is not begun; its line is written once for the
// file, and `reportedBefore` tells the caller when it was written already.
// False on any failure; throws nothing.
bool BackupFile(const TaskContext& context, const TSourceFile& source,
                std::string* backupPath = nullptr, bool* reportedBefore = nullptr);
