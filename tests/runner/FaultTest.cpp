// Full and read-only disks under the backup and destination folders: the
// messages of the per-file processing, and no original lost.
#include "Installation.h"
#include "PdfFixtures.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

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
        runner->kill(SIGKILL);
        runner->wait(10s);
        EXPECT_EQ(inst.dir.read("in/big.pdf"), big) << "read-only: " << readOnly;
        EXPECT_TRUE(inst.list("backup").empty()) << "a partial copy was left behind";
        EXPECT_TRUE(inst.ocrCalls().empty());
    }
}

TEST(DiskFaults, AFullDestinationFailsTheCopyButTheBackupKeepsTheOriginal) {
    Installation inst;
    SmallDisk disk(inst.out, 64);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    inst.sql("UPDATE Task SET PDFTextIgnore = 1");
    std::string pdf = TextPdf(1, 900) + std::string(200'000, '\n');
    inst.dir.write("in/t.pdf", pdf);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput(
        "Original Datei " + inst.out + "/t.pdf konnte nicht kopiert werden", 60s))
        << runner->output();
    EXPECT_EQ(inst.dir.read("backup/t.pdf"), pdf);
    EXPECT_TRUE(inst.list("out").empty());
}
