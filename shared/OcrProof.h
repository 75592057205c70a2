#pragma once
// How the default OCR program proves that it wrote a job's searchable PDF:
// once its output is complete and on disk, and before it takes its name, it
// leaves beside its Info file (in the
// runner's private cache, where nobody else can write) the identity of the
// file it wrote. A job counts as done only when the destination is that
// very file, so a file that merely exists there (left by a program that was
// killed, or put there by somebody) never passes for the output.
#include <cstdint>
#include <optional>
#include <string>

// What lies beside an Info file and goes with it, by the ending of its name:
// the program's proof and the note of its start (below), and the bookmarks
// of the original that the runner hands over with the Info file.
inline constexpr const char* OcrNoteEndings[] = {".done", ".started", ".outline"};
// The Info file a name of the notes belongs to; nothing for another name.
std::optional<std::string> InfoOfOcrNote(const std::string& path);

// Where the proof of the job whose Info file is `infoPath` lies.
std::string OcrProofPath(const std::string& infoPath);
// Records the regular file now at `written` (the output under its temporary
// name: a rename keeps what the proof names) as the job's output; false when
// it cannot be recorded.
bool WriteOcrProof(const std::string& infoPath, const std::string& written);

enum class OcrProofState {
    Holds,   // the proof names the regular file now at the destination
    Fails,   // no proof, or it names another file, or none is there
    Unknown, // the proof is there but could not be read now: a job retried
             // on that would write its document a second time
};
// Whether the proof names the regular file now at `destination` (no link
// followed): the same file, unchanged since.
OcrProofState CheckOcrProof(const std::string& infoPath, const std::string& destination);
// CheckOcrProof(...) == Holds.
bool OcrProofHolds(const std::string& infoPath, const std::string& destination);

// The program also notes, beside the Info file, when it began to work on
// the document (its first page had a slot of the machine): time spent
// waiting for a slot behind other documents is no sign that it hangs.
std::string OcrStartedPath(const std::string& infoPath);
// Notes it now; false when it cannot be noted (the runner then counts the
// waiting too).
bool MarkOcrStarted(const std::string& infoPath);
// When it was noted, in seconds since 1970; nothing when not (yet).
std::optional<std::int64_t> OcrStartedAt(const std::string& infoPath);

// Where the bookmarks of the job whose Info file is `infoPath` lie. The
// file is there only when the original had bookmarks; a program that
// finds none writes its PDF without.
std::string OcrOutlinePath(const std::string& infoPath);
