#include "ocr/DurableOutput.h"

#include "ocr/Errors.h"
#include "ocr/OcrLog.h"
#include "platform/FileSystem.h"
#include "shared/RenameAside.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace glyphon {
namespace {

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Attempts before giving up when other writers keep taking the name.
constexpr int kRenameAttempts = 100;

} // namespace

DurableOutput::DurableOutput(std::string dest) : dest_(std::move(dest)) {
    const std::string folder = platform::folderOf(dest_);
    if (!platform::makeDirectories(folder))
        throw OutputError(systemError("cannot create the folder " + shownName(folder)));
    // A short temporary name: Dest's own may already be as long as the file
    // system allows; the runner knows the prefix to find what a kill left.
    file_.emplace(dest_, platform::OcrTemporaryPrefix, 0666,
                  platform::DurableFile::StopSignals::RemoveTemporary);
    if (!*file_)
        throw OutputError(systemError("cannot create a file in " + shownName(folder)));
    if (!file_->stream())
        throw OutputError(systemError("cannot open " + shownName(file_->temporaryPath())));
}

void DurableOutput::finish() {
    if (finished_)
        return;
    if (!file_->flush() || !file_->close())
        throw OutputError(systemError("cannot write " + shownName(dest_)));
    finished_ = true;
}

std::string DurableOutput::commit() {
    finish();
    std::string renamedAside;
    for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
        switch (file_->commit()) {
        case platform::RenameResult::Renamed:
            return renamedAside;
        case platform::RenameResult::TargetExists: {
            // Another document of the same name finished first: it keeps its
            // contents under a numbered name.
            std::optional<std::string> aside = RenameAside(dest_);
            if (!aside)
                throw OutputError(
                    systemError("cannot rename the existing " + shownName(dest_) + " aside"));
            if (!aside->empty())
                renamedAside = *aside;
            break;
        }
        case platform::RenameResult::Failed:
            throw OutputError(systemError("cannot rename " + shownName(file_->temporaryPath()) +
                                          " to " + shownName(dest_)));
        }
    }
    throw OutputError("cannot take the name " + shownName(dest_) + ": other files keep taking it");
}

} // namespace glyphon
