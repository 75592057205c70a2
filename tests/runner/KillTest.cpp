// A runner killed at any moment loses no original: each one is either still
// in the source folder or byte-identical in the backup folder, and no file
// carries a real name with partial contents.
#include "Installation.h"
#include "PdfFixtures.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <signal.h>
#include <thread>

using namespace std::chrono_literals;

TEST(KilledRunner, NeverLosesOrTruncatesAFile) {
    Installation inst;
    inst.sql("UPDATE config SET WaitForNextRun = 0");
    std::map<std::string, std::string> originals;
    std::set<std::string> allContents;
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delay(0, 120);
    std::uniform_int_distribution<size_t> size(100'000, 3'000'000);
    auto addBatch = [&](int batch) {
        for (int i = 0; i < 8; ++i) {
            std::string name = "scan " + std::to_string(batch) + "-" + std::to_string(i) + ".pdf";
            originals[name] = ScanPdf(1 + i % 3, size(random));
            allContents.insert(originals[name]);
            inst.dir.write("in/" + name, originals[name]);
        }
    };
    int kills = 0, batches = 0;
    addBatch(batches++);
    while (kills < 60) {
        if (inst.list("in").empty())
            addBatch(batches++);
        // The OCR stand-in writes nothing: what lands in out/ is the runner's own.
        auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=silent"});
        runner->waitForOutput("Scandor Run", 10s);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        runner->kill(SIGKILL);
        runner->wait(10s);
        ++kills;
    }
    // A last runner, left alone, finishes what the killed ones left.
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=silent"});
    for (int i = 0; i < 600 && !inst.list("in").empty(); ++i)
        std::this_thread::sleep_for(100ms);
    runner->kill(SIGKILL);
    runner->wait(10s);
    EXPECT_TRUE(inst.list("in").empty()) << runner->output();

    std::vector<std::string> backups = inst.list("backup");
    for (const auto& [name, contents] : originals) {
        bool safe = inst.dir.exists("in/" + name) && inst.dir.read("in/" + name) == contents;
        for (const auto& b : backups)
            safe = safe || (b[0] != '.' && inst.dir.read("backup/" + b) == contents);
        EXPECT_TRUE(safe) << name << " was lost";
    }
    for (const auto& folder : {"in", "out", "backup"})
        for (const auto& n : inst.list(folder)) {
            if (n[0] == '.')
                continue; // a copy in the making never has a real name
            EXPECT_TRUE(allContents.count(inst.dir.read(std::string(folder) + "/" + n)))
                << folder << "/" << n << " holds partial contents";
        }
}
