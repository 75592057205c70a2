#pragma once
// The files whose rendering runs now, each in a rendering program of its
// own. A file in flight keeps all it held when its rendering began: its
// claim among the runners, its open source, its backup and its cache names;
// when the rendering ends, the file's processing goes on from there
// (FileProcessing). At most one rendering of each task runs at a time, and
// at most `cap` in all. Nothing here throws but std::bad_alloc.
#include "runner/Coordination.h"
#include "runner/FileProcessing.h"
#include "runner/OcrInput.h"
#include "runner/RenderChild.h"
#include "runner/TaskContext.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

struct TFileInFlight {
    TaskContext context; // as the pass that began it read the settings
    std::unique_ptr<TFileClaim> claim;
    TSourceFile source;
    std::string destination;
    std::string backupPath;
    TCacheFiles cache;
    std::unique_ptr<TRenderChild> child;
};

class TRenderings {
  public:
    explicit TRenderings(int cap) : cap_(cap) {}
    ~TRenderings() { EndAll(); }
    TRenderings(const TRenderings&) = delete;
    TRenderings& operator=(const TRenderings&) = delete;

    bool BusyFor(int taskId) const;
    bool Full() const { return static_cast<int>(files_.size()) >= cap_; }
    bool Empty() const { return files_.empty(); }
    void Add(std::unique_ptr<TFileInFlight> file) { files_.push_back(std::move(file)); }
    // True when a rendering has ended whose file is not taken yet.
    bool AnyEnded();
    // The files whose rendering has ended, taken out of the set.
    std::vector<std::unique_ptr<TFileInFlight>> TakeEnded();
    // The cache files that renderings write now: no sweep may remove them.
    std::set<std::string> CacheFilesInUse() const;
    // Ends every rendering now (the runner stops): each file stays in its
    // source folder, unchanged, and no cache file of its rendering is left.
    void EndAll();

  private:
    int cap_;
    std::vector<std::unique_ptr<TFileInFlight>> files_;
};
