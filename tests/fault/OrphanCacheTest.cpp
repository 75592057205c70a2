// What a runner killed in the middle of a rendering leaves in its cache is
// removed at the next start; what a job still needs, or what another runner
// may be writing right now, stays.
#include "runner/OcrInput.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

TEST(OrphanCacheFiles, OnlyFilesOfNoJobAreRemovedAndOnlyOnceQuiet) {
    struct Case {
        long quietSeconds;
        long ageSeconds;
        bool removed;
    };
    for (const Case c : {Case{0, 0, true}, Case{600, 5, false}, Case{600, 3600, true}}) {
        TempFolder dir;
        const std::string cache = dir.mkdir("ScandorCache");
        dir.chmod("ScandorCache", 0700); // the runner sweeps only a private cache
        for (const char* name : {"A.tif", "A.DAT", "A.DAT.done", "A.DAT.outline", "B.tif", "B.DAT",
                                 "B.DAT.done", "B.DAT.outline", "Glyphon64.log", "other.txt"}) {
            dir.write(std::string("ScandorCache/") + name, "x");
            dir.age(std::string("ScandorCache/") + name, c.ageSeconds);
        }
        const LogSink log(stdout);
        RemoveOrphanCacheFiles(cache + "/", {cache + "/B.tif", cache + "/B.DAT"}, c.quietSeconds,
                               log);
        for (const char* name : {"A.tif", "A.DAT", "A.DAT.done", "A.DAT.outline"})
            EXPECT_EQ(dir.exists(std::string("ScandorCache/") + name), !c.removed)
                << name << " quiet " << c.quietSeconds << " age " << c.ageSeconds;
        for (const char* name :
             {"B.tif", "B.DAT", "B.DAT.done", "B.DAT.outline", "Glyphon64.log", "other.txt"})
            EXPECT_TRUE(dir.exists(std::string("ScandorCache/") + name)) << name;
    }
}
