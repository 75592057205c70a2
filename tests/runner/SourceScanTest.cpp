/*
 * Scans real folders holding files of chosen ages and checks what a scan leaves behind: the list
 * of pending paths and the lines in the log. Each fixture test begins with task(), which makes the
 * folder, stores its row and opens the data module before anything is scanned. Log lines add up
 * over the scans of one test, so the count after repeated scans shows whether something was said
 * again.
 */
#include "runner/SourceScan.h"

#include "RunnerFixture.h"

#include <unistd.h>

namespace {

class SourceScanTest : public RunnerFixture {
  protected:
    // One task on the folder `in` with the given minimum age.
    void task(int fileLiveTime) {
        in = dir.mkdir("in");
        ExecSql(dir.root(),
                QString("INSERT INTO Task (Aktiv, Source, FileLiveTime) VALUES (1, '%1', %2)")
                    .arg(QString::fromStdString(in))
                    .arg(fileLiveTime));
        openDataModule();
    }
    // Takes the list by value because reading it out means deleting from its front until it is
    // empty.
    static std::vector<std::string> pendingPaths(TPendingFiles copy) {
        std::vector<std::string> paths;
        while (copy.Count() > 0) {
            paths.push_back(copy.First());
            copy.DeleteFirst();
        }
        return paths;
    }
    // Empty until task() has made the folder.
    std::string in;
};

} // namespace

TEST_F(SourceScanTest, TakesVisiblePdfFilesOfTheFolderItselfInNameOrderAnyLetterCase) {
    task(0);
    dir.write("in/b.pdf", "%PDF");
    dir.write("in/REPORT.PDF", "%PDF");
    dir.write("in/a b.Pdf", "%PDF");
    dir.write("in/.hidden.pdf", "%PDF");
    dir.write("in/notes.txt", "x");
    dir.write("in/x.pdfx", "x");
    dir.write("in/sub/deep.pdf", "%PDF");
    dir.mkdir("in/folder.pdf");
    // The folder is given with a slash at its end, yet the expected paths hold a single one.
    TPendingFiles pending = ScanSource(context(in + "/"));
    // The order is by byte value: capital R comes before small a, so REPORT.PDF is first.
    std::vector<std::string> expected = {in + "/REPORT.PDF", in + "/a b.Pdf", in + "/b.pdf"};
    EXPECT_EQ(pendingPaths(pending), expected);
    std::vector<std::string> lines = {"Add File: " + in + "/REPORT.PDF",
                                      "Add File: " + in + "/a b.Pdf", "Add File: " + in + "/b.pdf"};
    EXPECT_EQ(logMessages(), lines);
}

TEST_F(SourceScanTest, WaitsForFilesYoungerThanTheMinimumAgeInWholeMinutes) {
    task(5);
    dir.write("in/young.pdf", "%PDF");
    // 299 seconds are 4 whole minutes and still too young for a limit of 5; the 301 seconds of the
    // next file make 5 and let it through.
    dir.age("in/young.pdf", 4 * 60 + 59);
    dir.write("in/exact.pdf", "%PDF");
    dir.age("in/exact.pdf", 5 * 60 + 1);
    dir.write("in/future.pdf", "%PDF");
    dir.age("in/future.pdf", -(10 * 60 + 5)); // ahead of the clock: still being written
    dir.write("in/fresh.pdf", "%PDF");
    TPendingFiles pending = ScanSource(context());
    // Taken and waiting files share one name order in the log.
    std::vector<std::string> lines = {
        "Add File: " + in + "/exact.pdf",
        "File 0 min. old, wait for next run " + in + "/fresh.pdf",
        "File 0 min. old, wait for next run " + in + "/future.pdf",
        "File 4 min. old, wait for next run " + in + "/young.pdf",
    };
    EXPECT_EQ(logMessages(), lines);
    std::vector<std::string> expected = {in + "/exact.pdf"};
    EXPECT_EQ(pendingPaths(pending), expected);
}

// A waiting file is said once when its wait starts, however often it is
// written meanwhile; "Add File:" ends the wait, and a file that is gone and
// comes again starts a new one.
TEST_F(SourceScanTest, AWaitingFileIsLoggedOnceWhileItWaitsWhateverItsWrites) {
    task(5);
    dir.write("in/young.pdf", "%PDF");
    dir.age("in/young.pdf", 60);
    dir.write("in/far-future.pdf", "%PDF");
    // The L matters: 70 years are 2,207,520,000 seconds, more than a 32-bit int can hold.
    dir.age("in/far-future.pdf", -(3600L * 24 * 365 * 70)); // dated decades ahead
    ScanSource(context());
    ASSERT_EQ(logMessages().size(), 2u);
    // Both the content and the age change on each pass, so neither may serve as a sign of a new
    // wait.
    for (int pass = 0; pass < 3; ++pass) {
        dir.write("in/young.pdf", "%PDF-1." + std::to_string(pass));
        dir.age("in/young.pdf", 120 + pass);
        ScanSource(context());
    }
    EXPECT_EQ(logMessages().size(), 2u) << "a waiting file was logged again";
    dir.age("in/young.pdf", 5 * 60 + 1);
    ScanSource(context());
    ASSERT_EQ(logMessages().size(), 3u);
    EXPECT_EQ(logMessages().back(), "Add File: " + in + "/young.pdf");
    ASSERT_EQ(::unlink(dir.path("in/far-future.pdf").c_str()), 0);
    // This scan has to run while the file is gone. Without it the file written next would look
    // like the one that was already waiting.
    ScanSource(context());
    dir.write("in/far-future.pdf", "%PDF");
    ScanSource(context());
    EXPECT_EQ(logMessages().back(), "File 0 min. old, wait for next run " + in + "/far-future.pdf");
}

// A writer that touches a thousand young files again and again costs one
// line per file, not one per file and touch.
TEST_F(SourceScanTest, AStormOfTouchesOnYoungFilesWritesOneLinePerFile) {
    task(5);
    constexpr int files = 1000;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < files; ++i) {
            const std::string name = "in/f" + std::to_string(i) + ".pdf";
            dir.write(name, "%PDF " + std::to_string(round));
            // Ages of 0 to 4 seconds keep each file waiting through all five rounds; a line per
            // touch would make 5000 instead of 1000.
            dir.age(name, round);
        }
        ScanSource(context());
    }
    EXPECT_EQ(logMessages().size(), static_cast<size_t>(files));
}

TEST_F(SourceScanTest, AFolderWithoutPdfFilesOrThatCannotBeListedWritesNothing) {
    task(0);
    dir.write("in/readme.txt", "x");
    TPendingFiles pending = ScanSource(context());
    // Adds to the list of the scan before, so the count below covers both folders.
    ScanFolder(context(), dir.path("missing"), pending);
    EXPECT_TRUE(logMessages().empty());
    EXPECT_EQ(pending.Count(), 0);
}

TEST_F(SourceScanTest, APathIsListedOnceWhateverItsLetterCase) {
    task(0);
    dir.write("in/a.pdf", "%PDF");
    TPendingFiles pending = ScanSource(context());
    // The same folder is scanned into the same list again, then the path is added in capitals;
    // neither makes a second entry.
    ScanFolder(context(), in, pending);
    AddPendingFile(pending, in + "/A.PDF");
    EXPECT_EQ(pending.Count(), 1);
    // AddPendingFile checks the extension itself, not just the folder scan.
    AddPendingFile(pending, in + "/other.pdfx");
    AddPendingFile(pending, in + "/noext");
    EXPECT_EQ(pending.Count(), 1);
}

// The file's time comes first, then the current time. A file 600 seconds ahead would be -10
// minutes by plain division and must give 0; 30 seconds ahead gives 0 as well.
TEST(FileAgeMinutes, CutsTheRemainderAndCountsAFutureTimeAsJustWritten) {
    EXPECT_EQ(FileAgeMinutes(1000, 1000 + 299), 4);
    EXPECT_EQ(FileAgeMinutes(1000 + 600, 1000), 0);
    EXPECT_EQ(FileAgeMinutes(1000 + 30, 1000), 0);
    EXPECT_EQ(FileAgeMinutes(0, 6000), 100);
}
