#include "shared/OcrProof.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/RegularFile.h"

#include <cerrno>

namespace {

std::string identityText(const platform::FileIdentity& id) {
    return std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.modifiedSeconds) + "." + std::to_string(id.modifiedNanoseconds) + "\n";
}

} // namespace

std::string OcrProofPath(const std::string& infoPath) {
    return infoPath + ".done";
}

bool WriteOcrProof(const std::string& infoPath, const std::string& written) {
    const auto identity = platform::identityOfRegularEntry(written);
    if (!identity)
        return false;
    const std::string text = identityText(*identity);
    platform::FileDescriptor fd =
        platform::openPrivateFile(OcrProofPath(infoPath), platform::OpenMode::WriteTruncateCreate);
    return fd && platform::writeAll(fd.get(), text.data(), text.size()) && fd.close();
}

OcrProofState CheckOcrProof(const std::string& infoPath, const std::string& destination) {
    platform::FileDescriptor fd =
        platform::openPrivateFile(OcrProofPath(infoPath), platform::OpenMode::Read);
    if (!fd)
        return errno == ENOENT ? OcrProofState::Fails : OcrProofState::Unknown;
    std::string recorded;
    if (!platform::readToEnd(fd.get(), recorded))
        return OcrProofState::Unknown;
    const auto now = platform::identityOfRegularEntry(destination);
    return now && identityText(*now) == recorded ? OcrProofState::Holds : OcrProofState::Fails;
}

bool OcrProofHolds(const std::string& infoPath, const std::string& destination) {
    return CheckOcrProof(infoPath, destination) == OcrProofState::Holds;
}
