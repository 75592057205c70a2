/*
 * Holds the files whose rendering is in flight and gives them back once their programs have ended.
 * TakeEnded polls each child without waiting and moves out the files that have a result; EndAll
 * empties the set at a stop and runs again, harmlessly on an empty set, from the destructor.
 */
#include "runner/Renderings.h"

#include <algorithm>

bool TRenderings::BusyFor(int taskId) const {
    return std::any_of(files_.begin(), files_.end(),
                       [&](const auto& file) { return file->context.task.id == taskId; });
}

bool TRenderings::AnyEnded() {
    return std::any_of(files_.begin(), files_.end(),
                       [](const auto& file) { return file->child->Poll().has_value(); });
}

std::vector<std::unique_ptr<TFileInFlight>> TRenderings::TakeEnded() {
    std::vector<std::unique_ptr<TFileInFlight>> ended;
    for (auto it = files_.begin(); it != files_.end();)
        if ((*it)->child->Poll()) {
            ended.push_back(std::move(*it));
            // The slot now holds a null pointer and must go at once; erase returns the next
            // element, so none is skipped.
            it = files_.erase(it);
        } else {
            ++it;
        }
    return ended;
}

std::set<std::string> TRenderings::CacheFilesInUse() const {
    std::set<std::string> names;
    for (const auto& file : files_)
        names.insert({file->cache.tiff, file->cache.info});
    return names;
}

void TRenderings::EndAll() {
    // All at once first, then the files: nobody waits for another's end.
    for (const auto& file : files_)
        file->child->Kill();
    for (const auto& file : files_)
        file->child->End();
    // Cache files go last: a program still running could write them again after their removal.
    for (const auto& file : files_) {
        RemoveCacheFiles(file->cache);
        file->context.WriteLog("Rendering ended by the stop, kept for next run: " +
                               file->source.path);
    }
    files_.clear();
}
