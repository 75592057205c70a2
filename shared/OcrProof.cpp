#include "shared/OcrProof.h"

#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/RegularFile.h"

namespace {

std::string identityText(const platform::FileIdentity& id) {
    return std::to_string(id.inode) + ":" + std::to_string(id.size) + ":" +
           std::to_string(id.modifiedSeconds) + "." + std::to_string(id.modifiedNanoseconds) + "\n";
}

} // namespace

std::string OcrProofPath(const std::string& infoPath) {
    return infoPath + ".done";
}

bool WriteOcrProof(const std::string& infoPath, const std::string& destination) {
    const auto written = platform::identityOfRegularEntry(destination);
    if (!written)
        return false;
    const std::string text = identityText(*written);
    platform::FileDescriptor fd =
        platform::openPrivateFile(OcrProofPath(infoPath), platform::OpenMode::WriteTruncateCreate);
    return fd && platform::writeAll(fd.get(), text.data(), text.size()) && fd.close();
}

bool OcrProofHolds(const std::string& infoPath, const std::string& destination) {
    platform::FileDescriptor fd =
        platform::openPrivateFile(OcrProofPath(infoPath), platform::OpenMode::Read);
    std::string recorded;
    if (!fd || !platform::readToEnd(fd.get(), recorded))
        return false;
    const auto now = platform::identityOfRegularEntry(destination);
    return now && identityText(*now) == recorded;
}
