// Every document handed to the OCR program comes out, or the log says why:
// the runner follows each hand-off as a job in the database, through the
// real program on real folders, with the OCR stand-in told how to behave.
#include "Installation.h"
#include "PdfFixtures.h"
#include "SlowPdf.h"
#include "TestDatabase.h"
#include "Waiting.h"
#include "platform/Process.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

bool HoldsOpen(pid_t pid, const std::string& path) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == path)
            return true;
    }
    return false;
}

// SIGTERM ends the runner after the step in hand, with its closing line.
void StopAndExpectAClosingWithin10s(ChildProcess& runner, int signal = SIGTERM) {
    const auto stopped = std::chrono::steady_clock::now();
    runner.kill(signal);
    EXPECT_EQ(runner.wait(10s), 0) << runner.output();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 10s);
    EXPECT_NE(runner.output().find("Scandor finish"), std::string::npos) << runner.output();
}

// Drops in/a.pdf, lets a runner hand it to an OCR program that hangs, and
// kills the runner; the program goes on.
void HandOffAndKillTheRunner(const Installation& inst) {
    inst.dir.write("in/a.pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=hang"});
    ASSERT_TRUE(
        WaitUntil([&] { return inst.ocrCalls().size() == 1 && !inst.dir.exists("in/a.pdf"); }, 60s))
        << runner->output();
    runner->kill(SIGKILL);
    runner->wait(10s);
}

int jobs(const Installation& inst, const QString& where) {
    return QuerySql(inst.dir.root(), "SELECT count(*) FROM Job WHERE " + where).toInt();
}

} // namespace

TEST(OcrJobs, AProgramThatFailsOnceIsStartedAgainAndTheJobEndsDone) {
    Installation inst;
    inst.dir.write("in/a.pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=fail-once"});
    ASSERT_TRUE(WaitUntil([&] { return jobs(inst, "State = 'done'") == 1; }, 60s))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(inst.ocrCalls().size(), 2u);
    EXPECT_EQ(inst.dir.read("out/a.pdf"), "%PDF-1.4 searchable stand-in\n");
    EXPECT_EQ(jobs(inst, "Attempts = 2"), 1);
    EXPECT_NE(runner->output().find("OCR neu gestartet, Versuch 2 von 3: " + inst.out + "/a.pdf"),
              std::string::npos)
        << runner->output();
    // The first attempt's failure is history once the document is done.
    EXPECT_EQ(jobs(inst, "COALESCE(LastError, '') = ''"), 1);
    // Its cache files are gone with the job.
    EXPECT_TRUE(inst.list("tmp/ScandorCache").empty());
    EXPECT_FALSE(inst.dir.exists("in/a.pdf"));
}

// A job whose start could not be written down is started at the next look:
// that is its first start, not a restart, and no failure is recorded for it.
TEST(OcrJobs, AJobNeverStartedIsStartedAtTheNextLookAsItsFirstAttempt) {
    Installation inst;
    // The write of the first start is passed over once, as if the runner
    // had ended between recording the job and writing its program down.
    inst.sql("CREATE TABLE Once (n INTEGER); INSERT INTO Once VALUES (1)");
    QuerySql(inst.dir.root(),
             "CREATE TRIGGER HeldOnce BEFORE UPDATE ON Job WHEN OLD.Attempts = 0 AND "
             "(SELECT count(*) FROM Once) > 0 BEGIN DELETE FROM Once; SELECT RAISE(IGNORE); END");
    inst.dir.write("in/a.pdf", ScanPdf(1));
    auto runner = inst.start();
    ASSERT_TRUE(WaitUntil([&] { return jobs(inst, "State = 'done'") == 1; }, 60s))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    const std::string log = runner->output();
    EXPECT_NE(log.find("OCR gestartet, Versuch 1 von 3: " + inst.out + "/a.pdf"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("neu gestartet"), std::string::npos) << log;
    EXPECT_EQ(inst.ocrCalls().size(), 1u);
    EXPECT_EQ(jobs(inst, "Attempts = 1 AND COALESCE(LastError, '') = ''"), 1);
}

TEST(OcrJobs, AfterThreeFailuresTheOriginalArrivesInTheDestination) {
    Installation inst;
    const std::string pdf = ScanPdf(1);
    inst.dir.write("in/a.pdf", pdf);
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=fail"});
    const std::string line =
        "OCR fehlgeschlagen nach 3 Versuchen, Original kopiert: " + inst.out + "/a.pdf";
    ASSERT_TRUE(runner->waitForOutput(line, 60s)) << runner->output();
    // A few more passes: no fourth start.
    std::this_thread::sleep_for(2500ms);
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(inst.ocrCalls().size(), 3u);
    EXPECT_EQ(CountOf(runner->output(), line), 1u);
    EXPECT_EQ(inst.dir.read("out/a.pdf"), pdf);
    EXPECT_EQ(inst.dir.read("backup/a.pdf"), pdf);
    EXPECT_EQ(jobs(inst, "State = 'failed' AND Attempts = 3"), 1);
    EXPECT_TRUE(inst.list("tmp/ScandorCache").empty());
}

TEST(OcrJobs, AJobKilledWithItsRunnerIsStartedAgainByTheNextRunner) {
    Installation inst;
    // The way a careless stop ends everything: the runner and its OCR program.
    ASSERT_NO_FATAL_FAILURE(HandOffAndKillTheRunner(inst));
    const auto calls = inst.list("ocr-calls");
    const long ocrPid = std::stol(calls[0].substr(calls[0].find('-') + 1));
    ASSERT_EQ(::kill(static_cast<pid_t>(ocrPid), SIGKILL), 0);
    // The cache folder went too (a temporary folder wiped on restart).
    for (const auto& name : inst.list("tmp/ScandorCache"))
        ::unlink((inst.cache + "/" + name).c_str());

    auto second = inst.start();
    ASSERT_TRUE(WaitUntil([&] { return inst.dir.exists("out/a.pdf"); }, 60s)) << second->output();
    ASSERT_TRUE(WaitUntil([&] { return jobs(inst, "State = 'done'") == 1; }, 30s))
        << second->output();
    second->kill(SIGTERM);
    second->wait(10s);
    EXPECT_EQ(inst.ocrCalls().size(), 2u);
    // Rendered again from the backup: the second start names cache files that exist again.
    EXPECT_NE(second->output().find("OCR neu gestartet, Versuch 2 von 3"), std::string::npos)
        << second->output();
}

// Done means the program ended well and proved the very file it wrote: a
// file that merely stands at the destination is no output.
TEST(OcrJobs, AnOutputIsTakenOnlyFromAProgramThatEndedWellAndProvedIt) {
    struct Case {
        const char* what;
        std::vector<std::string> environment;
    } cases[] = {
        {"wrote, then ended with status 3", {"SCANDOR_FAKE_OCR_MODE=bad-exit"}},
        {"wrote, but left no proof", {"SCANDOR_FAKE_OCR_MODE=no-proof"}},
    };
    for (const auto& c : cases) {
        Installation inst;
        const std::string pdf = ScanPdf(1);
        inst.dir.write("in/a.pdf", pdf);
        auto runner = inst.start(c.environment);
        ASSERT_TRUE(runner->waitForOutput(
            "OCR fehlgeschlagen nach 3 Versuchen, Original kopiert: " + inst.out + "/a.pdf", 60s))
            << c.what << "\n"
            << runner->output();
        ASSERT_TRUE(WaitUntil([&] { return jobs(inst, "State = 'failed'") == 1; }, 10s));
        StopAndExpectAClosingWithin10s(*runner);
        EXPECT_EQ(inst.ocrCalls().size(), 3u) << c.what;
        EXPECT_EQ(inst.dir.read("out/a.pdf"), pdf) << c.what;
        EXPECT_EQ(jobs(inst, "State = 'failed'"), 1) << c.what;
    }
}

TEST(OcrJobs, AKilledProgramAndAFileSomebodyPutAtTheDestinationMeanAnotherAttempt) {
    Installation inst;
    inst.dir.write("in/a.pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=hang-once"});
    // Killed once it hangs: before its note of that, the next start would
    // hang in its place.
    ASSERT_TRUE(WaitUntil(
        [&] { return inst.ocrCalls().size() == 1 && inst.dir.exists("ocr-calls/.hung-once"); },
        60s))
        << runner->output();
    const auto calls = inst.list("ocr-calls");
    const auto first = std::find_if(calls.begin(), calls.end(),
                                    [](const std::string& n) { return !n.starts_with("."); });
    ASSERT_NE(first, calls.end());
    inst.dir.write("out/a.pdf", "%PDF-");
    ASSERT_EQ(::kill(static_cast<pid_t>(std::stol(first->substr(first->find('-') + 1))), SIGKILL),
              0);
    ASSERT_TRUE(WaitUntil([&] { return jobs(inst, "State = 'done'") == 1; }, 30s))
        << runner->output();
    StopAndExpectAClosingWithin10s(*runner);
    EXPECT_EQ(inst.ocrCalls().size(), 2u);
    EXPECT_NE(runner->output().find("OCR neu gestartet, Versuch 2 von 3: " + inst.out + "/a.pdf"),
              std::string::npos)
        << runner->output();
    EXPECT_EQ(inst.dir.read("out/a.pdf"), "%PDF-1.4 searchable stand-in\n");
}

// A program that outlives its runner is judged by its proof alone.
TEST(OcrJobs, AfterARestartTheProofTellsAFinishedProgramFromAKilledOne) {
    for (const bool proof : {true, false}) {
        Installation inst;
        inst.dir.write("in/a.pdf", ScanPdf(1));
        const std::vector<std::string> environment = {"SCANDOR_FAKE_OCR_DELAY_MS=1500",
                                                      proof ? "SCANDOR_FAKE_OCR_MODE="
                                                            : "SCANDOR_FAKE_OCR_MODE=no-proof"};
        auto first = inst.start(environment);
        ASSERT_TRUE(WaitUntil([&] { return !inst.dir.exists("in/a.pdf"); }, 60s))
            << first->output();
        first->kill(SIGKILL);
        first->wait(10s);
        ASSERT_TRUE(WaitUntil([&] { return inst.dir.exists("out/a.pdf"); }, 30s));
        std::this_thread::sleep_for(200ms); // its proof follows its output
        auto second = inst.start(environment);
        if (proof) {
            ASSERT_TRUE(
                WaitUntil([&] { return jobs(inst, "State = 'done' AND Attempts = 1") == 1; }, 30s))
                << second->output();
        } else {
            ASSERT_TRUE(second->waitForOutput("OCR neu gestartet, Versuch 2 von 3", 30s))
                << second->output();
        }
        StopAndExpectAClosingWithin10s(*second);
    }
}

// A program that hangs is ended at its time limit, with what it started,
// also a descendant that left its session; that is a failed attempt.
TEST(OcrJobs, AProgramOverItsTimeLimitIsEndedAndCountsAsAFailedAttempt) {
    for (const std::string mode : {"hang", "hang-detached"}) {
        SCOPED_TRACE(mode);
        Installation inst;
        inst.sql("UPDATE config SET OcrTimeLimit = 2");
        const std::string pdf = ScanPdf(1);
        inst.dir.write("in/a.pdf", pdf);
        auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=" + mode});
        ASSERT_TRUE(runner->waitForOutput(
            "OCR fehlgeschlagen nach 3 Versuchen, Original kopiert: " + inst.out + "/a.pdf", 60s))
            << runner->output();
        ASSERT_TRUE(WaitUntil([&] { return jobs(inst, "State = 'failed'") == 1; }, 10s));
        StopAndExpectAClosingWithin10s(*runner);
        EXPECT_EQ(CountOf(runner->output(),
                          "OCR program over its time limit of 2 s, ended: " + inst.out + "/a.pdf"),
                  3u)
            << runner->output();
        EXPECT_EQ(inst.dir.read("out/a.pdf"), pdf);
        size_t detached = 0;
        for (const auto& call : inst.list("ocr-calls")) {
            if (call.starts_with(".detached-")) {
                ++detached;
                EXPECT_FALSE(platform::processStartTime(std::stol(call.substr(10))))
                    << "a descendant of a program over its time still runs";
            }
            if (call.starts_with("."))
                continue;
            EXPECT_FALSE(platform::processStartTime(std::stol(call.substr(call.find('-') + 1))))
                << "a program over its time still runs";
        }
        EXPECT_EQ(detached, mode == "hang" ? 0u : 3u);
    }
}

// Programs that end while the runner works through a long list are settled
// between two files, not only at the start of the next pass.
TEST(OcrJobs, AnEndedProgramIsSettledBetweenTwoFiles) {
    Installation inst;
    inst.sql("UPDATE config SET WaitFoNextFile = 2");
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        inst.dir.write(std::string("in/") + name, ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=fail-once"});
    ASSERT_TRUE(runner->waitForOutput("Render File: " + inst.in + "/c.pdf", 60s))
        << runner->output();
    StopAndExpectAClosingWithin10s(*runner);
    const std::string log = runner->output();
    const size_t retry = log.find("OCR neu gestartet, Versuch 2 von 3: " + inst.out + "/a.pdf");
    EXPECT_NE(retry, std::string::npos) << log;
    EXPECT_LT(retry, log.find("Render File: " + inst.in + "/c.pdf")) << log;
}

// A job that cannot be recorded keeps its source: nothing may run, or be
// deleted, that no job stands for.
TEST(OcrJobs, AJobThatCannotBeRecordedKeepsItsSource) {
    struct Case {
        const char* what;
        std::string pdf;
        const char* task;
        const char* line;
    } cases[] = {
        {"a hand-off", ScanPdf(1), "UPDATE Task SET BlankPageDel = 0",
         "Job not recorded, kept for next run: "},
        {"blank pages only", TextPdf(2, 0), "UPDATE Task SET BlankPageDel = 1, BlankPageTol = 25",
         "Job not recorded, kept for next run: "},
        {"an unreadable PDF", ScanPdf(1).substr(0, 200), "UPDATE Task SET BlankPageDel = 0",
         "Unreadable file not recorded: "},
    };
    for (const auto& c : cases) {
        Installation inst;
        inst.sql(c.task);
        QuerySql(inst.dir.root(), "CREATE TRIGGER NoJobs BEFORE INSERT ON Job BEGIN "
                                  "SELECT RAISE(ABORT, 'jobs refused'); END");
        inst.dir.write("in/a.pdf", c.pdf);
        auto runner = inst.start();
        ASSERT_TRUE(runner->waitForOutput(c.line, 60s)) << c.what << "\n" << runner->output();
        std::this_thread::sleep_for(1500ms); // more passes
        StopAndExpectAClosingWithin10s(*runner);
        EXPECT_NE(runner->output().find("jobs refused"), std::string::npos) << c.what;
        EXPECT_EQ(inst.dir.read("in/a.pdf"), c.pdf) << c.what;
        EXPECT_TRUE(inst.ocrCalls().empty()) << c.what;
        for (const auto& name : inst.list("tmp/ScandorCache"))
            EXPECT_FALSE(name.ends_with(".tif") || name.ends_with(".DAT"))
                << c.what << ": " << name;
    }
}

TEST(OcrJobs, ADocumentOfBlankPagesOnlyIsNotHandedOn) {
    Installation inst;
    inst.sql("UPDATE Task SET BlankPageDel = 1, BlankPageTol = 25");
    const std::string blank = TextPdf(2, 0);
    inst.dir.write("in/blank.pdf", blank);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput("Alle Seiten leer: " + inst.in + "/blank.pdf", 60s))
        << runner->output();
    ASSERT_TRUE(WaitUntil([&] { return !inst.dir.exists("in/blank.pdf"); }, 10s));
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_TRUE(inst.ocrCalls().empty());
    EXPECT_EQ(inst.dir.read("backup/blank.pdf"), blank);
    // Accounted for all the same, and shown by the status.
    EXPECT_EQ(jobs(inst, "State = 'blank'"), 1);
    EXPECT_EQ(jobs(inst, "1"), 1);
    ChildProcess status(inst.runner, {"--status"}, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
    status.wait(30s);
    EXPECT_NE(status.output().find("0 failed in 24 h, 1 of blank pages only"), std::string::npos)
        << status.output();
}

TEST(CleanStop, SigtermEndsTheRunnerWithItsClosingLineAndLeavesNoHalfCopy) {
    Installation inst;
    // A large original: the stop arrives while its backup is being written.
    const std::string big = inst.dir.path("in/big.pdf");
    {
        std::string chunk(1 << 20, 'x');
        FILE* f = std::fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 700; ++i)
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        std::fclose(f);
    }
    auto runner = inst.start();
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& n : inst.list("backup"))
                if (n.starts_with(".scandor-copy-"))
                    return true;
            return false;
        },
        30s))
        << runner->output();
    StopAndExpectAClosingWithin10s(*runner);
    EXPECT_TRUE(inst.list("backup").empty()) << "a half copy was left";
    struct stat st {};
    ASSERT_EQ(::stat(big.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 700LL << 20);
}

TEST(CleanStop, SigtermWhileRenderingLeavesTheSourceAndNoCacheFile) {
    Installation inst;
    const std::string pdf = NestedFormPdf(40, 4, 5); // many seconds of rendering anywhere
    inst.dir.write("in/long.pdf", pdf);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput("Render File: " + inst.in + "/long.pdf", 60s))
        << runner->output();
    std::this_thread::sleep_for(200ms);
    // The rendering ends with the stop, not after the page in hand.
    const auto stopped = std::chrono::steady_clock::now();
    StopAndExpectAClosingWithin10s(*runner);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s) << runner->output();
    EXPECT_EQ(inst.dir.read("in/long.pdf"), pdf);
    EXPECT_TRUE(inst.list("tmp/ScandorCache").empty());
    EXPECT_TRUE(inst.ocrCalls().empty());
}

// A retry renders the document again from its backup when its cache files
// are gone, and waits for it; a stop ends that rendering at once, and a
// rendering cut short by a stop is no attempt.
TEST(CleanStop, SigtermWhileARetryRendersEndsTheRunnerAndCostsNoAttempt) {
    Installation inst;
    inst.dir.write("backup/long.pdf", NestedFormPdf(40, 4, 5)); // many seconds of rendering
    inst.sql(
        QString("INSERT INTO Job (TaskID, Source, BackupPath, Destination, TiffPath, InfoPath, "
                "Program, Arguments, DefaultProgram, FileMask, ProcessID, ProcessStart, "
                "Attempts, State, Created, Updated, LastError, Host, RunnerPID, "
                "BlankPageTol, SourceIdentity) VALUES (1, CAST('%1/long.pdf' AS BLOB), "
                "CAST('%2/long.pdf' AS BLOB), CAST('%3/long.pdf' AS BLOB), "
                "CAST('%4/gone.tif' AS BLOB), CAST('%4/gone.DAT' AS BLOB), "
                "CAST('%5' AS BLOB), X'', 1, 18, 0, 0, 1, 'running', 0, 0, '', '%6', 1, -1, "
                "'')")
            .arg(QString::fromStdString(inst.in), QString::fromStdString(inst.backup),
                 QString::fromStdString(inst.out), QString::fromStdString(inst.cache),
                 QString::fromStdString(inst.dir.path("Glyphon64")),
                 QString::fromStdString(platform::hostName())));
    auto runner = inst.start();
    // The retry renders while the runner holds the backup open.
    ASSERT_TRUE(WaitUntil([&] { return HoldsOpen(runner->pid(), inst.backup + "/long.pdf"); }, 30s))
        << runner->output();
    std::this_thread::sleep_for(200ms);
    const auto stopped = std::chrono::steady_clock::now();
    StopAndExpectAClosingWithin10s(*runner);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s) << runner->output();
    // Stopped inside the rendering: the program was not started again.
    EXPECT_TRUE(inst.ocrCalls().empty()) << runner->output();
    EXPECT_EQ(jobs(inst, "State = 'running' AND Attempts = 1"), 1) << runner->output();
    EXPECT_TRUE(inst.list("tmp/ScandorCache").empty());
}

// A destination file that a program writes is waited for across passes;
// a stop, also the SIGHUP of a closed terminal, ends the runner meanwhile.
TEST(CleanStop, AStopWhileADestinationFileIsWaitedForEndsTheRunner) {
    for (int signal : {SIGTERM, SIGHUP}) {
        Installation inst;
        inst.dir.write("out/a.pdf", "an older output");
        const int writer = ::open((inst.out + "/a.pdf").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const std::string pdf = ScanPdf(1);
        inst.dir.write("in/a.pdf", pdf);
        auto runner = inst.start();
        ASSERT_TRUE(runner->waitForOutput("File is in use, wait for file... Sec 1/300", 60s))
            << runner->output();
        StopAndExpectAClosingWithin10s(*runner, signal);
        ::close(writer);
        EXPECT_EQ(inst.dir.read("in/a.pdf"), pdf) << signal;
        EXPECT_EQ(inst.dir.read("out/a.pdf"), "an older output") << signal;
        EXPECT_TRUE(inst.list("backup").empty()) << signal;
        EXPECT_TRUE(inst.ocrCalls().empty()) << signal;
    }
}

TEST(CleanStop, ARunnerStartsByRemovingTheHalfCopyAKilledOneLeft) {
    Installation inst;
    inst.dir.write("backup/.scandor-copy-AbC123", "half");
    inst.dir.write("out/.scandor-copy-XyZ789", "half");
    inst.dir.write("out/.glyphon-Q1w2E3", "half a searchable PDF");
    inst.dir.write("backup/.other-hidden", "not ours");
    auto runner = inst.start();
    for (const char* left : {"/.scandor-copy-XyZ789", "/.glyphon-Q1w2E3"})
        ASSERT_TRUE(
            runner->waitForOutput("Leftover temporary file removed: " + inst.out + left, 30s))
            << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(inst.list("backup"), std::vector<std::string>{".other-hidden"});
    EXPECT_TRUE(inst.list("out").empty());
}

// The OCR program of a job whose runner was killed may still be writing.
TEST(CleanStop, TheTemporaryOutputOfAnOcrProgramThatStillRunsStays) {
    Installation inst;
    ASSERT_NO_FATAL_FAILURE(HandOffAndKillTheRunner(inst));
    inst.dir.write("out/.glyphon-Live01", "being written");
    auto second = inst.start({"SCANDOR_FAKE_OCR_MODE=hang"});
    ASSERT_TRUE(second->waitForOutput("Scandor Run", 30s)) << second->output();
    std::this_thread::sleep_for(1500ms);
    StopAndExpectAClosingWithin10s(*second);
    EXPECT_TRUE(inst.dir.exists("out/.glyphon-Live01")) << second->output();
    for (const auto& name : inst.list("ocr-calls"))
        ::kill(static_cast<pid_t>(std::stol(name.substr(name.find('-') + 1))), SIGKILL);
}

TEST(ActiveRunner, ASecondRunnerStandsByAndTakesOverWhenTheFirstIsKilled) {
    Installation inst;
    auto first = inst.start();
    ASSERT_TRUE(first->waitForOutput("Scandor Run", 30s));
    std::this_thread::sleep_for(500ms);
    auto second = inst.start();
    ASSERT_TRUE(second->waitForOutput(
        "Standby: runner " + std::to_string(first->pid()) + " is active on this database", 30s))
        << second->output();
    for (int i = 0; i < 4; ++i)
        inst.dir.write("in/f" + std::to_string(i) + ".pdf", ScanPdf(1));
    // Killed once it has handed off all four and deleted their sources.
    ASSERT_TRUE(
        WaitUntil([&] { return inst.ocrCalls().size() == 4 && inst.list("in").empty(); }, 60s))
        << first->output();
    first->kill(SIGKILL);
    first->wait(10s);
    ASSERT_TRUE(second->waitForOutput("Active runner now", 30s)) << second->output();
    for (int i = 4; i < 6; ++i)
        inst.dir.write("in/f" + std::to_string(i) + ".pdf", ScanPdf(1));
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 6; }, 60s)) << second->output();
    std::this_thread::sleep_for(1500ms);
    second->kill(SIGTERM);
    second->wait(10s);
    // Every file once: six starts for six files, and the standby took none while waiting.
    EXPECT_EQ(inst.ocrCalls().size(), 6u);
    EXPECT_EQ(CountOf(second->output(), "Add File: "), 2u) << second->output();
}

// The rows of runners that were killed do not pile up on SQLite: the active
// runner removes those without a sign of life, and keeps a standby's.
TEST(ActiveRunner, RowsOfKilledRunnersGoAndAStandbysRowStays) {
    Installation inst;
    inst.sql("INSERT INTO \"Runner\" (\"Host\", \"PID\", \"Started\", \"Active\", \"Heartbeat\") "
             "VALUES ('killed', 1, 1, FALSE, strftime('%s', 'now') - 3600)");
    auto first = inst.start();
    ASSERT_TRUE(first->waitForOutput("Scandor Run", 30s));
    auto second = inst.start();
    ASSERT_TRUE(second->waitForOutput("Standby: runner", 30s)) << second->output();
    const auto rows = [&] {
        return QuerySql(inst.dir.root(), "SELECT count(*) FROM \"Runner\"").toInt();
    };
    ASSERT_TRUE(WaitUntil([&] { return rows() == 2; }, 30s)) << first->output();
    std::this_thread::sleep_for(2500ms); // more passes
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(QuerySql(inst.dir.root(), "SELECT count(*) FROM \"Runner\" WHERE \"Host\" = 'killed'")
                  .toInt(),
              0);
    first->kill(SIGTERM);
    second->kill(SIGTERM);
    first->wait(10s);
    second->wait(10s);
}

TEST(Status, ReportsTheFiguresAndTellsHealthyFromNot) {
    Installation inst;
    inst.dir.write("in/w1.pdf", "%PDF");
    inst.dir.write("in/w2.pdf", "%PDF");
    inst.dir.age("in/w1.pdf", 7 * 60 + 5);
    const auto status = [&] {
        ChildProcess run(inst.runner, {"--status"}, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
        const int code = run.wait(30s);
        return std::pair{code, run.output()};
    };
    // No runner at all.
    auto [code, text] = status();
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find("Task 1 " + inst.in +
                        ": 2 waiting, oldest 7 min, 0 OCR running, 0 failed in 24 h"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Runner: none active"), std::string::npos) << text;

    // A runner that works: healthy once it has made a pass.
    inst.dir.chmod("in", 0755);
    ::unlink((inst.in + "/w1.pdf").c_str());
    ::unlink((inst.in + "/w2.pdf").c_str());
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=hang"});
    inst.dir.write("in/a.pdf", ScanPdf(1));
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 60s)) << runner->output();
    std::this_thread::sleep_for(1500ms);
    std::tie(code, text) = status();
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("0 waiting, 1 OCR running, 0 failed in 24 h"), std::string::npos) << text;
    EXPECT_NE(text.find("PID " + std::to_string(runner->pid()) + ", last pass "), std::string::npos)
        << text;

    // A job that failed today makes it unhealthy, and says where and why.
    inst.sql("INSERT INTO Job (TaskID, Destination, State, Updated, LastError) "
             "VALUES (1, '/out/x.pdf', 'failed', strftime('%s','now'), 'ended without output')");
    std::tie(code, text) = status();
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find("  failed: /out/x.pdf: ended without output"), std::string::npos) << text;

    // So does a program that runs far longer than its pages can take.
    inst.sql("DELETE FROM Job WHERE State = 'failed'; INSERT INTO Job (TaskID, State, Host, Pages, "
             "AttemptStarted) VALUES (1, 'running', 'elsewhere', 2, strftime('%s','now') - 3600)");
    std::tie(code, text) = status();
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find("2 OCR running (1 over their time), 0 failed in 24 h"), std::string::npos)
        << text;
    runner->kill(SIGTERM);
    runner->wait(10s);
    for (const auto& name : inst.list("ocr-calls"))
        ::kill(static_cast<pid_t>(std::stol(name.substr(name.find('-') + 1))), SIGKILL);
}
