#include "ocr/PageSlots.h"

#include "platform/FolderWatch.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"

#include <utility>
#include <vector>

namespace glyphon {

PageSlots::PageSlots(std::string folder, int count)
    : folder_(std::move(folder)), count_(count < 1 ? 1 : count) {}

std::string PageSlots::slotPath(int index) const {
    return folder_ + "/Glyphon64-slot-" + std::to_string(index) + ".lock";
}

PageSlots::Slot PageSlots::acquire() const {
    // Watch before the first try, so that a slot freed between a failed try
    // and the wait still wakes us.
    platform::FileCloseWatch watch(folder_);

    std::vector<platform::FileDescriptor> files;
    for (int i = 0; i < count_; ++i) {
        // Shared by every process of the user, so not exclusive; never
        // through a link someone planted in the folder.
        platform::FileDescriptor fd =
            platform::openPrivateFile(slotPath(i), platform::OpenMode::ReadWriteCreate);
        if (!fd)
            return Slot();
        files.push_back(std::move(fd));
    }

    // The start slot differs per process and thread, so that waiters do not
    // all pile onto slot 0 first.
    const int start =
        static_cast<int>((platform::currentProcessId() + platform::currentThreadId()) % count_);
    for (;;) {
        for (int k = 0; k < count_; ++k) {
            platform::FileDescriptor& fd = files[static_cast<size_t>((start + k) % count_)];
            if (platform::tryLockExclusive(fd.get()))
                return Slot(std::move(fd));
        }
        if (!watch.active()) {
            // No watch (limit reached): wait on one slot; still no polling.
            platform::FileDescriptor& fd = files[static_cast<size_t>(start)];
            if (!platform::lockExclusive(fd.get()))
                return Slot();
            return Slot(std::move(fd));
        }
        watch.wait();
    }
}

} // namespace glyphon
