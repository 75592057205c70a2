// Full and read-only disks under the backup and destination folders: the
// messages of the per-file processing, and no original lost.
#include "Installation.h"
#include "PdfFixtures.h"
#include "SmallDisk.h"

#include "Waiting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

using namespace std::chrono_literals;

// Said once for the file, not in every pass.
TEST(DiskFaults, AFullOrReadOnlyBackupFolderLeavesTheSourceInPlace) {
    for (bool readOnly : {false, true}) {
        Installation inst;
        SmallDisk disk(inst.backup, 64);
        if (!disk.mounted()) {
            GTEST_SKIP() << "mounting a small file system needs root";
        }
        if (readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        std::string big = ScanPdf(1, 200'000); // larger than the disk
        inst.dir.write("in/big.pdf", big);
        auto runner = inst.start();
        ASSERT_TRUE(runner->waitForOutput(
            "Die Datei " + inst.out + "/big.pdf konnte nicht gesichert werden", 60s))
            << runner->output();
        std::this_thread::sleep_for(2500ms); // more passes: said once for the file
        runner->kill(SIGKILL);
        runner->wait(10s);
        EXPECT_EQ(CountOf(runner->output(), "konnte nicht gesichert werden"), 1u)
            << runner->output();
        EXPECT_EQ(CountOf(runner->output(), "Backup of " + inst.in + "/big.pdf not made"), 1u)
            << runner->output();
        EXPECT_EQ(inst.dir.read("in/big.pdf"), big) << "read-only: " << readOnly;
        EXPECT_TRUE(inst.list("backup").empty()) << "a partial copy was left behind";
        EXPECT_TRUE(inst.ocrCalls().empty());
    }
}

// A destination without room for the document would fail its copy (or its
// OCR): the file is not taken at all and waits in the source, said once.
TEST(DiskFaults, AFullDestinationKeepsTheFileInTheSourceUntilThereIsRoom) {
    Installation inst;
    SmallDisk disk(inst.out, 64);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    inst.sql("UPDATE Task SET PDFTextIgnore = 1");
    std::string pdf = TextPdf(1, 900) + std::string(200'000, '\n');
    inst.dir.write("in/t.pdf", pdf);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput(
        "Destination has no room, files wait: Not enough room in " + inst.out, 60s))
        << runner->output();
    std::this_thread::sleep_for(2500ms); // more passes
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(CountOf(runner->output(), "Destination has no room"), 1u) << runner->output();
    EXPECT_EQ(inst.dir.read("in/t.pdf"), pdf);
    EXPECT_TRUE(inst.list("backup").empty());
    EXPECT_TRUE(inst.list("out").empty());
}
