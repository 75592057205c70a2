/*
 * Keeps the notes of an OCR job as files beside its Info file, each named by the Info path plus
 * one of OcrNoteEndings. The proof holds the identity of the written output as text, and checking
 * it means building that text again for the destination and comparing the two.
 */
#include "shared/OcrProof.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/RegularFile.h"

#include <cerrno>

namespace {

// The proof's one line.
std::string proofLine(const platform::FileIdentity& id) {
    // Writer and checker share this line; a changed format makes proofs already on disk fail.
    return platform::identityText(id) + "\n";
}

} // namespace

std::optional<std::string> InfoOfOcrNote(const std::string& path) {
    // Cuts one ending only: "job.done" gives "job".
    for (const std::string ending : OcrNoteEndings)
        if (path.ends_with(ending))
            return path.substr(0, path.size() - ending.size());
    return std::nullopt;
}

std::string OcrProofPath(const std::string& infoPath) {
    // The endings are picked by index here and below, so their order in the array matters.
    return infoPath + OcrNoteEndings[0];
}

bool WriteOcrProof(const std::string& infoPath, const std::string& written) {
    // Taken before the proof is opened, so a missing output does not truncate an earlier proof.
    const auto identity = platform::identityOfRegularEntry(written);
    if (!identity)
        return false;
    const std::string text = proofLine(*identity);
    platform::FileDescriptor fd =
        platform::openPrivateFile(OcrProofPath(infoPath), platform::OpenMode::WriteTruncateCreate);
    return fd && platform::writeAll(fd.get(), text.data(), text.size()) && fd.close();
}

OcrProofState CheckOcrProof(const std::string& infoPath, const std::string& destination) {
    platform::FileDescriptor fd =
        platform::openPrivateFile(OcrProofPath(infoPath), platform::OpenMode::Read);
    // errno must be read before any other call can overwrite it.
    if (!fd)
        return errno == ENOENT ? OcrProofState::Fails : OcrProofState::Unknown;
    std::string recorded;
    if (!platform::readToEnd(fd.get(), recorded))
        return OcrProofState::Unknown;
    const auto now = platform::identityOfRegularEntry(destination);
    // A proof cut short while being written differs from the full line and so counts as Fails.
    return now && proofLine(*now) == recorded ? OcrProofState::Holds : OcrProofState::Fails;
}

bool OcrProofHolds(const std::string& infoPath, const std::string& destination) {
    return CheckOcrProof(infoPath, destination) == OcrProofState::Holds;
}

std::string OcrStartedPath(const std::string& infoPath) {
    return infoPath + OcrNoteEndings[1];
}

bool MarkOcrStarted(const std::string& infoPath) {
    platform::FileDescriptor fd = platform::openPrivateFile(
        OcrStartedPath(infoPath), platform::OpenMode::WriteTruncateCreate);
    // The file stays empty: its modification time is the note, which OcrStartedAt reads.
    return fd && fd.close();
}

std::optional<std::int64_t> OcrStartedAt(const std::string& infoPath) {
    const auto identity = platform::identityOfRegularEntry(OcrStartedPath(infoPath));
    if (!identity)
        return std::nullopt;
    return identity->modifiedSeconds;
}

std::string OcrOutlinePath(const std::string& infoPath) {
    return infoPath + OcrNoteEndings[2];
}
