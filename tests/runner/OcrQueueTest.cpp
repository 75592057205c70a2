// Heavy days: a runner runs no more OCR programs than it may, renders one
// document ahead for the next place, the files beyond wait untouched in
// their source, time spent waiting for the
// machine's page slots is no sign of a hang, a destination that cannot take
// a document keeps the document waiting rather than failing it, and no task
// waits behind another task's backlog. Through the real runner with the
// fake OCR program.
#include "Installation.h"
#include "PdfFixtures.h"
#include "SmallDisk.h"
#include "TestDatabase.h"
#include "Waiting.h"
#include "platform/Process.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

int JobsIn(const Installation& inst, const char* state) {
    return QuerySql(inst.dir.root(),
                    QString("SELECT count(*) FROM \"Job\" WHERE \"State\" = '%1'").arg(state))
        .toInt();
}

// Writes into `path` until its volume takes no more.
void FillVolume(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
           std::fflush(file) == 0) {
    }
    std::fclose(file);
}

} // namespace

TEST(OcrQueue, NoMoreProgramsRunThanTheCapAndTheOtherFilesWaitUntouched) {
    Installation inst;
    inst.sql("UPDATE \"config\" SET \"MaxOcrJobs\" = 2");
    for (int i = 0; i < 5; ++i)
        inst.dir.write("in/f" + std::to_string(i) + ".pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_DELAY_MS=2500"});
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 2; }, 30s)) << runner->output();
    std::this_thread::sleep_for(1000ms); // passes while both run
    EXPECT_EQ(inst.ocrCalls().size(), 2u);
    // One document is rendered ahead for the next place; the rest wait.
    EXPECT_EQ(JobsIn(inst, "queued"), 1);
    EXPECT_EQ(inst.list("in").size(), 2u);
    EXPECT_EQ(inst.list("backup").size(), 3u) << "a waiting file was touched";
    ASSERT_TRUE(WaitUntil([&] { return JobsIn(inst, "done") == 5; }, 60s)) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    // Each program ran 2.5 s: no three of them ever overlapped.
    const auto calls = inst.ocrCalls();
    ASSERT_EQ(calls.size(), 5u);
    for (size_t i = 2; i < calls.size(); ++i)
        EXPECT_GE(calls[i].startedMs - calls[i - 2].startedMs, 2400) << i;
    EXPECT_EQ(CountOf(runner->output(), "OCR programs at their limit of 2"),
              CountOf(runner->output(), "OCR programs at their limit"));
    EXPECT_GE(CountOf(runner->output(), "OCR programs at their limit of 2"), 1u);
    EXPECT_EQ(CountOf(runner->output(), "neu gestartet"), 0u) << runner->output();
    // A file held back pass after pass is announced once.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(
            CountOf(runner->output(), "Add File: " + inst.in + "/f" + std::to_string(i) + ".pdf"),
            1u)
            << runner->output();
}

// A program that waits for a page slot behind other documents does not use
// up its time limit meanwhile; one that works too long is still ended.
TEST(OcrQueue, TimeSpentWaitingForASlotIsNotCountedAgainstTheLimit) {
    Installation inst;
    inst.sql("UPDATE \"config\" SET \"MaxOcrJobs\" = 2, \"OcrTimeLimit\" = 2");
    inst.dir.write("in/a.pdf", ScanPdf(1));
    auto runner =
        inst.start({"SCANDOR_FAKE_OCR_SLOT_AFTER_MS=3000", "SCANDOR_FAKE_OCR_DELAY_MS=500"});
    ASSERT_TRUE(WaitUntil([&] { return JobsIn(inst, "done") == 1; }, 30s)) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(inst.ocrCalls().size(), 1u);
    EXPECT_EQ(CountOf(runner->output(), "ended:"), 0u) << runner->output();
}

// A destination whose volume is full is a passing condition: a new file
// waits in its source, a job whose program failed for it waits with its
// attempts kept, each said once, and both arrive once there is room.
TEST(OcrQueue, AFullDestinationKeepsDocumentsWaitingUntilThereIsRoom) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small volume needs root";
    Installation inst;
    SmallDisk disk{inst.out, 512};
    ASSERT_TRUE(disk.mounted());
    // The first document's program takes a while; the volume fills meanwhile.
    inst.dir.write("in/a.pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_DELAY_MS=1500"});
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s)) << runner->output();
    const std::string filler = inst.out + "/filler";
    FillVolume(filler);
    inst.dir.write("in/b.pdf", ScanPdf(1));
    ASSERT_TRUE(runner->waitForOutput("OCR job waits until the destination takes it", 30s))
        << runner->output();
    ASSERT_TRUE(runner->waitForOutput("Destination has no room, files wait", 30s))
        << runner->output();
    std::this_thread::sleep_for(2500ms); // more passes
    EXPECT_TRUE(inst.dir.exists("in/b.pdf")) << "taken while the destination was full";
    EXPECT_EQ(JobsIn(inst, "queued"), 1);
    {
        ChildProcess status(inst.runner, {"--status"}, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
        EXPECT_EQ(status.wait(30s), 1);
        EXPECT_NE(status.output().find("OCR job waits for the destination: Not enough room in " +
                                       inst.out),
                  std::string::npos)
            << status.output();
        EXPECT_NE(status.output().find("1 OCR queued"), std::string::npos) << status.output();
    }
    ::unlink(filler.c_str());
    ASSERT_TRUE(WaitUntil([&] { return JobsIn(inst, "done") == 2; }, 30s)) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    const std::string log = runner->output();
    EXPECT_EQ(CountOf(log, "OCR job waits until the destination takes it"), 1u) << log;
    EXPECT_EQ(CountOf(log, "Destination has no room, files wait"), 1u) << log;
    EXPECT_EQ(CountOf(log, "Original kopiert"), 0u) << log;
    EXPECT_EQ(inst.dir.read("out/a.pdf"), "%PDF-1.4 searchable stand-in\n");
    EXPECT_EQ(inst.dir.read("out/b.pdf"), "%PDF-1.4 searchable stand-in\n");
    EXPECT_EQ(QuerySql(inst.dir.root(), "SELECT max(\"Attempts\") FROM \"Job\"").toInt(), 1);
}

// With one place and a backlog in one task, a file of another task gets the
// next place that comes free, not the place after the whole backlog.
TEST(OcrQueue, AQuietTaskDoesNotWaitBehindAnotherTasksBacklog) {
    Installation inst;
    const std::string quietIn = inst.dir.mkdir("quiet-in");
    inst.addTask(quietIn, inst.out, inst.backup);
    inst.sql("UPDATE \"config\" SET \"MaxOcrJobs\" = 1");
    for (int i = 0; i < 4; ++i)
        inst.dir.write("in/a" + std::to_string(i) + ".pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_DELAY_MS=1500"});
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s)) << runner->output();
    inst.dir.write("quiet-in/q.pdf", ScanPdf(1));
    ASSERT_TRUE(WaitUntil([&] { return JobsIn(inst, "done") == 5; }, 60s)) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    const auto calls = inst.ocrCalls();
    ASSERT_EQ(calls.size(), 5u);
    const auto quiet = std::find_if(calls.begin(), calls.end(), [](const OcrCall& call) {
        return call.arguments[1].ends_with("/q.pdf");
    });
    ASSERT_NE(quiet, calls.end());
    EXPECT_LE(quiet - calls.begin(), 2) << "the quiet task's file waited behind the backlog";
}

namespace {

// The text status of the installation, and its exit code.
std::pair<int, std::string> TextStatus(const Installation& inst) {
    ChildProcess status(inst.runner, {"--status"}, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
    const int code = status.wait(30s);
    return {code, status.output()};
}

// Waits for `line`, lets more passes go by, and checks that the line was
// written once and that the waiting file was not touched: no backup, no
// cache file, no OCR program.
void ExpectNothingTakenAndSaidOnce(const Installation& inst, ChildProcess& runner,
                                   const std::string& line, const std::string& pdf) {
    ASSERT_TRUE(runner.waitForOutput(line, 30s)) << runner.output();
    std::this_thread::sleep_for(3s); // more passes
    EXPECT_EQ(CountOf(runner.output(), line), 1u) << runner.output();
    EXPECT_EQ(CountOf(runner.output(), "; no file taken, the files wait in their source folders"),
              1u)
        << runner.output();
    EXPECT_EQ(inst.dir.read("in/a.pdf"), pdf);
    EXPECT_TRUE(inst.list("backup").empty());
    EXPECT_TRUE(inst.ocrCalls().empty());
    EXPECT_EQ(CountOf(runner.output(), "Render File"), 0u) << runner.output();
}

} // namespace

// A program that cannot be started would fail every document: the files
// wait in their source, untouched (not backed up and rendered in every
// pass for nothing), the reason is said once with the real path, the status
// names it, and the files go on once the program is there.
TEST(OcrQueue, AnOcrProgramThatCannotBeStartedKeepsEveryFileWaitingUntouched) {
    struct Case {
        const char* name;
        bool external;
    };
    for (const Case c : {Case{"the default program missing", false},
                         Case{"an external program not executable", true}}) {
        SCOPED_TRACE(c.name);
        Installation inst;
        const std::string program =
            c.external ? inst.dir.root() + "/ext/ocr" : inst.dir.root() + "/Glyphon64";
        std::string line = "File not exists, Glyphon64.exe: " + program;
        if (c.external) {
            inst.dir.mkdir("ext");
            inst.installFakeOcr(program);
            ::chmod(program.c_str(), 0644);
            inst.sql(QString("UPDATE \"config\" SET \"UseExOCR\" = TRUE, \"OcrAppPath\" = '%1', "
                             "\"OcrAppName\" = 'ocr', \"OcrAppParam\" = '{Source} {Destination}'")
                         .arg(QString::fromStdString(inst.dir.root() + "/ext")));
            line =
                "OCR program can not be started, it is not executable for the runner: " + program;
        } else {
            ::unlink(program.c_str());
        }
        const std::string pdf = ScanPdf(1);
        inst.dir.write("in/a.pdf", pdf);
        auto runner = inst.start();
        ExpectNothingTakenAndSaidOnce(inst, *runner, line, pdf);
        const auto [code, text] = TextStatus(inst);
        EXPECT_EQ(code, 1) << text;
        EXPECT_NE(text.find(": " + line), std::string::npos) << text;
        // Mended: the file goes on in the next pass.
        if (c.external)
            ::chmod(program.c_str(), 0755);
        else
            inst.installFakeOcr();
        EXPECT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s))
            << runner->output();
        EXPECT_TRUE(WaitUntil([&] { return !inst.dir.exists("in/a.pdf"); }, 30s));
        runner->kill(SIGTERM);
        runner->wait(10s);
    }
}

// A cache whose volume is down to its reserve (anybody may fill a shared
// temporary folder) would have every document rendered in vain: the files
// wait untouched, the reason is said once, the status names it, and the
// files go on once there is room.
TEST(OcrQueue, ACacheWithoutRoomKeepsEveryFileWaitingUntouched) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small volume needs root";
    Installation inst;
    SmallDisk disk{inst.tmp, 1024};
    ASSERT_TRUE(disk.mounted());
    const std::string filler = inst.tmp + "/filler";
    FillVolume(filler);
    const std::string pdf = ScanPdf(1);
    inst.dir.write("in/a.pdf", pdf);
    auto runner = inst.start();
    ExpectNothingTakenAndSaidOnce(inst, *runner, "Not enough room in " + inst.cache, pdf);
    {
        const auto [code, text] = TextStatus(inst);
        EXPECT_EQ(code, 1) << text;
        EXPECT_NE(text.find(": Not enough room in " + inst.cache), std::string::npos) << text;
        ChildProcess prometheus(inst.runner, {"--status", "--prometheus"},
                                {"LC_ALL=C", "TMPDIR=" + inst.tmp});
        prometheus.wait(30s);
        EXPECT_NE(
            prometheus.output().find("scandor_task_problems{task=\"1\",kind=\"cache_no_room\"} 1"),
            std::string::npos)
            << prometheus.output();
    }
    ::unlink(filler.c_str());
    EXPECT_TRUE(WaitUntil([&] { return JobsIn(inst, "done") == 1; }, 30s)) << runner->output();
    const auto [code, text] = TextStatus(inst);
    EXPECT_EQ(text.find("Not enough room"), std::string::npos) << text;
    runner->kill(SIGTERM);
    runner->wait(10s);
}

// A retry whose cache files are gone renders the document again from its
// backup; a cache without room for that is no fault of the document: the
// job waits with its attempts, said once, instead of spending all three and
// ending as a copy without OCR, and goes on once there is room.
TEST(OcrQueue, ARetryThatCannotBeRenderedForWantOfRoomKeepsItsAttempts) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small volume needs root";
    Installation inst;
    SmallDisk disk{inst.tmp, 1024};
    ASSERT_TRUE(disk.mounted());
    inst.dir.write("backup/a.pdf", ScanPdf(1));
    inst.sql(
        QString("INSERT INTO Job (TaskID, Source, BackupPath, Destination, TiffPath, InfoPath, "
                "Program, Arguments, DefaultProgram, FileMask, ProcessID, ProcessStart, "
                "Attempts, State, Created, Updated, LastError, Host, RunnerPID, "
                "BlankPageTol, SourceIdentity) VALUES (1, CAST('%1/a.pdf' AS BLOB), "
                "CAST('%2/a.pdf' AS BLOB), CAST('%3/a.pdf' AS BLOB), "
                "CAST('%4/gone.tif' AS BLOB), CAST('%4/gone.DAT' AS BLOB), "
                "CAST('%5' AS BLOB), X'', 1, 18, 0, 0, 1, 'running', 0, 0, '', '%6', 1, -1, "
                "'')")
            .arg(QString::fromStdString(inst.in), QString::fromStdString(inst.backup),
                 QString::fromStdString(inst.out), QString::fromStdString(inst.cache),
                 QString::fromStdString(inst.dir.path("Glyphon64")),
                 QString::fromStdString(platform::hostName())));
    const std::string filler = inst.tmp + "/filler";
    FillVolume(filler);
    auto runner = inst.start();
    const std::string line = "OCR job waits until its document can be rendered again";
    ASSERT_TRUE(runner->waitForOutput(line, 30s)) << runner->output();
    // Several more passes, each a look at the job, while the cache stays
    // full (a pass stamps its time in seconds; the pause is a second).
    const auto lastPass = [&] {
        return QuerySql(inst.dir.root(), "SELECT max(LastPass) FROM Runner").toLongLong();
    };
    const long long first = lastPass();
    ASSERT_TRUE(WaitUntil([&] { return lastPass() >= first + 3; }, 30s)) << runner->output();
    EXPECT_EQ(CountOf(runner->output(), line), 1u) << runner->output();
    EXPECT_EQ(QuerySql(inst.dir.root(),
                       "SELECT count(*) FROM Job WHERE State = 'queued' AND "
                       "Attempts = 1 AND LastError LIKE 'waits for its rendering%'")
                  .toInt(),
              1)
        << runner->output();
    EXPECT_TRUE(inst.ocrCalls().empty());
    ::unlink(filler.c_str());
    EXPECT_TRUE(WaitUntil([&] { return JobsIn(inst, "done") == 1; }, 30s)) << runner->output();
    EXPECT_EQ(inst.ocrCalls().size(), 1u);
    runner->kill(SIGTERM);
    runner->wait(10s);
}

// A document whose pages do not fit into the room the cache has left is
// rendered once, not again in every pass; it goes on once there is more
// room.
TEST(OcrQueue, ADocumentTooLargeForTheCacheIsNotRenderedAgainInEveryPass) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small volume needs root";
    Installation inst;
    SmallDisk disk{inst.tmp, 1024};
    ASSERT_TRUE(disk.mounted());
    const std::string filler = inst.tmp + "/filler";
    FillVolume(filler);
    // 8 KiB above the reserve of 5 %: too little for a page of the scan.
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(inst.tmp.c_str(), &volume), 0);
    struct stat filled {};
    ASSERT_EQ(::stat(filler.c_str(), &filled), 0);
    const off_t size = static_cast<off_t>(volume.f_blocks * volume.f_frsize);
    ASSERT_EQ(::truncate(filler.c_str(), filled.st_size - size / 20 - 8192), 0);
    const std::string pdf = ScanPdf(3);
    inst.dir.write("in/a.pdf", pdf);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput("no file taken", 30s)) << runner->output();
    std::this_thread::sleep_for(3s); // more passes
    EXPECT_EQ(CountOf(runner->output(), "Render File"), 1u) << runner->output();
    EXPECT_EQ(inst.dir.read("in/a.pdf"), pdf);
    EXPECT_TRUE(inst.ocrCalls().empty());
    EXPECT_EQ(TextStatus(inst).first, 1);
    ::unlink(filler.c_str());
    EXPECT_TRUE(WaitUntil([&] { return JobsIn(inst, "done") == 1; }, 30s)) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
}
