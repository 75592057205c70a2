#pragma once
// How the default OCR program proves that it wrote a job's searchable PDF:
// once its output has its name, it leaves beside its Info file (in the
// runner's private cache, where nobody else can write) the identity of the
// file it wrote. A job counts as done only when the destination is that
// very file, so a file that merely exists there (left by a program that was
// killed, or put there by somebody) never passes for the output.
#include <string>

// Where the proof of the job whose Info file is `infoPath` lies.
std::string OcrProofPath(const std::string& infoPath);
// Records the regular file now at `destination` as written; false when it
// cannot be recorded (the job is then retried, never lost).
bool WriteOcrProof(const std::string& infoPath, const std::string& destination);
// True when the proof names the regular file now at `destination` (no link
// followed): the same file, unchanged since.
bool OcrProofHolds(const std::string& infoPath, const std::string& destination);
