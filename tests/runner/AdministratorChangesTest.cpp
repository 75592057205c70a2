// What an administrator changes or breaks while the runner works: a task
// removed or switched off with documents on their way, another OCR program
// chosen between two attempts, a folder the service user cannot get into,
// a pause shortened or lengthened. Through the real runner with the fake
// OCR program, and the folder checks as an unprivileged user.
#include "platform/StopSignal.h"
#include "site/StatusProblems.h"
#include "site/TaskFolders.h"

#include "AsUnprivileged.h"
#include "Installation.h"
#include "PdfFixtures.h"
#include "TestDatabase.h"
#include "Waiting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

int Jobs(const Installation& inst, const QString& where) {
    return QuerySql(inst.dir.root(), "SELECT count(*) FROM \"Job\" WHERE " + where).toInt();
}

std::string LastErrorOf(const Installation& inst, const std::string& destination) {
    return QuerySql(
               inst.dir.root(),
               QString(
                   "SELECT \"LastError\" FROM \"Job\" WHERE CAST(\"Destination\" AS TEXT) = '%1'")
                   .arg(QString::fromStdString(destination)))
        .toString()
        .toStdString();
}

// `ScandorRun --status` with `options`: exit code and output.
std::pair<int, std::string> Status(const Installation& inst, std::vector<std::string> options) {
    options.insert(options.begin(), "--status");
    ChildProcess run(inst.runner, options, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
    const int code = run.wait(30s);
    return {code, run.output()};
}

void StopRunner(ChildProcess& runner) {
    runner.kill(SIGTERM);
    EXPECT_EQ(runner.wait(10s), 0) << runner.output();
}

} // namespace

// The program that runs when its task is removed is let finish: its output
// is still wanted. No program starts for the task again: a document that
// would need one ends with a line, and its original stays in the backup
// only, since the removed task's destination may serve another purpose now.
TEST(RemovedTask, ARunningProgramFinishesAndNoProgramStartsForTheTaskAgain) {
    const struct {
        const char* what;
        const char* mode; // of the program that runs when the task goes
        bool firstDone;
    } cases[] = {
        {"the running program delivers", "", true},
        {"the running program fails", "fail-once", false},
    };
    for (const auto& c : cases) {
        Installation inst;
        inst.sql("UPDATE \"config\" SET \"MaxOcrJobs\" = 1");
        const std::string a = ScanPdf(1), b = ScanPdf(2);
        inst.dir.write("in/a.pdf", a);
        inst.dir.write("in/b.pdf", b);
        auto runner = inst.start(
            {std::string("SCANDOR_FAKE_OCR_MODE=") + c.mode, "SCANDOR_FAKE_OCR_DELAY_MS=3000"});
        // a.pdf's program runs, b.pdf waits rendered for its place.
        ASSERT_TRUE(WaitUntil(
            [&] { return inst.ocrCalls().size() == 1 && Jobs(inst, "\"State\" = 'queued'") == 1; },
            30s))
            << c.what << "\n"
            << runner->output();
        inst.sql("DELETE FROM \"Task\" WHERE \"ID\" = 1");
        const std::string aOut = inst.out + "/a.pdf", bOut = inst.out + "/b.pdf";
        ASSERT_TRUE(runner->waitForOutput("Task 1 removed, job ended: " + bOut, 30s))
            << c.what << "\n"
            << runner->output();
        ASSERT_TRUE(
            WaitUntil([&] { return Jobs(inst, "\"State\" IN ('running', 'queued')") == 0; }, 30s))
            << c.what << "\n"
            << runner->output();
        std::this_thread::sleep_for(1500ms); // passes after the end: nothing starts
        StopRunner(*runner);
        const std::string log = runner->output();
        EXPECT_EQ(inst.ocrCalls().size(), 1u) << c.what << "\n" << log;
        EXPECT_EQ(log.find("neu gestartet"), std::string::npos) << c.what << "\n" << log;
        EXPECT_EQ(log.find("Original kopiert"), std::string::npos) << c.what << "\n" << log;
        if (c.firstDone) {
            EXPECT_EQ(inst.dir.read("out/a.pdf"), "%PDF-1.4 searchable stand-in\n") << c.what;
            EXPECT_EQ(Jobs(inst, "\"State\" = 'done'"), 1) << c.what;
            EXPECT_EQ(Jobs(inst, "\"State\" = 'failed'"), 1) << c.what;
        } else {
            EXPECT_NE(log.find("Task 1 removed, job ended: " + aOut), std::string::npos)
                << c.what << "\n"
                << log;
            EXPECT_FALSE(inst.dir.exists("out/a.pdf")) << c.what;
            EXPECT_EQ(Jobs(inst, "\"State\" = 'failed'"), 2) << c.what;
        }
        // Neither document is lost: each original stands in the backup, and
        // the job says where.
        EXPECT_FALSE(inst.dir.exists("out/b.pdf")) << c.what;
        EXPECT_EQ(inst.dir.read("backup/a.pdf"), a) << c.what;
        EXPECT_EQ(inst.dir.read("backup/b.pdf"), b) << c.what;
        EXPECT_EQ(LastErrorOf(inst, bOut),
                  "Task 1 removed, job ended; the original stays in the backup: " + inst.backup +
                      "/b.pdf")
            << c.what;
        EXPECT_TRUE(inst.list("in").empty()) << c.what;
        EXPECT_TRUE(inst.list("tmp/ScandorCache").empty()) << c.what;
    }
}

// The jobs of a removed task are shown under its number, in every format,
// and the ones that ended make the status ATTENTION.
TEST(RemovedTask, TheStatusShowsItsJobsInEveryFormat) {
    Installation inst;
    inst.sql("UPDATE \"config\" SET \"MaxOcrJobs\" = 1");
    inst.dir.write("in/a.pdf", ScanPdf(1));
    inst.dir.write("in/b.pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_DELAY_MS=4000"});
    ASSERT_TRUE(WaitUntil(
        [&] { return inst.ocrCalls().size() == 1 && Jobs(inst, "\"State\" = 'queued'") == 1; },
        30s))
        << runner->output();
    inst.sql("DELETE FROM \"Task\" WHERE \"ID\" = 1");
    ASSERT_TRUE(runner->waitForOutput("Task 1 removed, job ended: " + inst.out + "/b.pdf", 30s))
        << runner->output();
    // a.pdf's program still runs: shown, and no problem by itself.
    auto [code, text] = Status(inst, {});
    EXPECT_EQ(code, 1) << text;
    EXPECT_NE(text.find("Task 1 (removed): 1 OCR running, 1 failed in 24 h\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  failed: " + inst.out +
                        "/b.pdf: Task 1 removed, job ended; the original stays in the backup: " +
                        inst.backup + "/b.pdf\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Status: ATTENTION"), std::string::npos) << text;

    std::tie(code, text) = Status(inst, {"--json"});
    EXPECT_EQ(code, 1) << text;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    const QJsonArray tasks = json["tasks"].toArray();
    ASSERT_EQ(tasks.size(), 1) << text;
    const QJsonObject removed = tasks.at(0).toObject();
    EXPECT_EQ(removed["id"].toInt(), 1) << text;
    EXPECT_TRUE(removed["removed"].toBool()) << text;
    EXPECT_EQ(removed["failed"].toArray().size(), 1) << text;
    EXPECT_EQ(json["status"].toString(), "ATTENTION") << text;

    std::tie(code, text) = Status(inst, {"--prometheus"});
    EXPECT_EQ(code, 1) << text;
    for (const char* sample :
         {"scandor_task_removed{task=\"1\"} 1\n",
          "scandor_task_ocr_jobs_failed_24h{task=\"1\"} 1\n", "scandor_status_ok 0\n"})
        EXPECT_NE(text.find(sample), std::string::npos) << sample << "\n" << text;
    ASSERT_TRUE(WaitUntil([&] { return Jobs(inst, "\"State\" = 'done'") == 1; }, 30s))
        << runner->output();
    StopRunner(*runner);
}

// A task switched off keeps its documents waiting in the cache, their
// attempts kept, and says so; switched on again, they go on.
TEST(InactiveTask, ItsJobWaitsWithoutAProgramUntilTheTaskIsActiveAgain) {
    Installation inst;
    inst.dir.write("in/a.pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=fail-once", "SCANDOR_FAKE_OCR_DELAY_MS=1500"});
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s)) << runner->output();
    inst.sql("UPDATE \"Task\" SET \"Aktiv\" = FALSE");
    const std::string out = inst.out + "/a.pdf";
    const std::string line =
        "OCR job waits until its task is active again, Task 1 inactive: " + out;
    ASSERT_TRUE(runner->waitForOutput(line, 30s)) << runner->output();
    std::this_thread::sleep_for(1500ms); // passes while it waits: no start, one line
    EXPECT_EQ(inst.ocrCalls().size(), 1u) << runner->output();
    EXPECT_EQ(CountOf(runner->output(), line), 1u) << runner->output();
    EXPECT_EQ(Jobs(inst, "\"State\" = 'queued' AND \"Attempts\" = 1 AND \"LastError\" = "
                         "'waits for its task: Task 1 inactive'"),
              1);
    auto [code, text] = Status(inst, {"--json"});
    EXPECT_EQ(code, 1) << text;
    const QJsonObject task = QJsonDocument::fromJson(QByteArray::fromStdString(text))
                                 .object()["tasks"]
                                 .toArray()
                                 .at(0)
                                 .toObject();
    EXPECT_EQ(task["queued"].toInt(), 1) << text;
    EXPECT_EQ(task["problems"].toArray().at(0).toObject()["kind"].toString(), "task_inactive")
        << text;

    inst.sql("UPDATE \"Task\" SET \"Aktiv\" = TRUE");
    ASSERT_TRUE(WaitUntil([&] { return Jobs(inst, "\"State\" = 'done'") == 1; }, 30s))
        << runner->output();
    StopRunner(*runner);
    EXPECT_EQ(inst.ocrCalls().size(), 2u);
    EXPECT_NE(runner->output().find("OCR neu gestartet, Versuch 2 von 3: " + out),
              std::string::npos)
        << runner->output();
    EXPECT_EQ(inst.dir.read("out/a.pdf"), "%PDF-1.4 searchable stand-in\n");
}

// Another OCR program chosen while documents are on their way: the retry
// of a failed attempt and the start of a queued document both run the
// program of the settings as they are then, with arguments made for it.
TEST(ChangedOcrProgram, ARetryAndAQueuedStartRunTheProgramOfTheCurrentSettings) {
    Installation inst;
    const std::string other = inst.dir.path("other-ocr");
    inst.installFakeOcr(other);
    inst.sql("UPDATE \"config\" SET \"MaxOcrJobs\" = 1");
    inst.dir.write("in/a.pdf", ScanPdf(1));
    inst.dir.write("in/b.pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=fail-once", "SCANDOR_FAKE_OCR_DELAY_MS=2000"});
    ASSERT_TRUE(WaitUntil(
        [&] { return inst.ocrCalls().size() == 1 && Jobs(inst, "\"State\" = 'queued'") == 1; },
        30s))
        << runner->output();
    inst.sql(QString("UPDATE \"config\" SET \"UseExOCR\" = TRUE, \"OcrAppPath\" = '%1', "
                     "\"OcrAppName\" = 'other-ocr', \"OcrAppParam\" = "
                     "'Source={Source} Dest={Destination}{Filename}'")
                 .arg(QString::fromStdString(inst.dir.root())));
    ASSERT_TRUE(WaitUntil([&] { return Jobs(inst, "\"State\" = 'done'") == 2; }, 60s))
        << runner->output();
    StopRunner(*runner);
    const auto calls = inst.ocrCalls();
    ASSERT_EQ(calls.size(), 3u) << runner->output();
    EXPECT_EQ(calls[0].arguments.size(), 6u); // the default program's
    for (const std::size_t later : {1u, 2u}) {
        ASSERT_EQ(calls[later].arguments.size(), 2u) << later;
        EXPECT_TRUE(calls[later].arguments[0].starts_with("Source=" + inst.cache + "/")) << later;
    }
    std::vector<std::string> destinations = {calls[1].arguments[1], calls[2].arguments[1]};
    std::sort(destinations.begin(), destinations.end());
    EXPECT_EQ(destinations, (std::vector<std::string>{"Dest=" + inst.out + "/a.pdf",
                                                      "Dest=" + inst.out + "/b.pdf"}));
    EXPECT_EQ(
        Jobs(inst, QString("CAST(\"Program\" AS TEXT) = '%1'").arg(QString::fromStdString(other))),
        2);
    EXPECT_EQ(inst.dir.read("out/a.pdf"), "%PDF-1.4 searchable stand-in\n");
    EXPECT_EQ(inst.dir.read("out/b.pdf"), "%PDF-1.4 searchable stand-in\n");
}

// A folder that is there but out of the service user's reach is named as
// such, for each of the three folders, with the system's reason; "missing"
// only for a folder that is not there. The source must be listed, the other
// two only entered.
TEST(UnreachableFolder, IsToldApartFromAMissingOneForEachFolder) {
    TempFolder dir;
    dir.chmod(".", 0755);
    const struct {
        const char* what;
        mode_t parent, source, destination, backup;
        bool sourceMissing;
        std::string expected; // with {in}, {out}, {backup}; empty: usable
        TaskProblemKind kind;
    } cases[] = {
        {"all usable", 0755, 0755, 0755, 0755, false, "", TaskProblemKind::MissingFolder},
        {"a destination and a backup that need not be listed", 0755, 0755, 0311, 0311, false, "",
         TaskProblemKind::MissingFolder},
        {"no search right above the folders", 0700, 0755, 0755, 0755, false,
         "Source Directory not accessible: {in} (Permission denied)",
         TaskProblemKind::UnreachableFolder},
        {"a source that cannot be listed", 0755, 0311, 0755, 0755, false,
         "Source Directory not accessible: {in} (Permission denied)",
         TaskProblemKind::UnreachableFolder},
        {"a destination that cannot be entered", 0755, 0755, 0666, 0755, false,
         "Destination Directory not accessible: {out} (Permission denied)",
         TaskProblemKind::UnreachableFolder},
        {"a backup that cannot be entered", 0755, 0755, 0755, 0600, false,
         "Backup Directory not accessible: {backup} (Permission denied)",
         TaskProblemKind::UnreachableFolder},
        {"a missing source before an unreachable destination", 0755, 0755, 0000, 0755, true,
         "Source Directory missing:{in}", TaskProblemKind::MissingFolder},
        {"a missing source behind a folder out of reach: who knows", 0700, 0755, 0755, 0755, true,
         "Source Directory not accessible: {in} (Permission denied)",
         TaskProblemKind::UnreachableFolder},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string base = "case" + std::to_string(n++);
        TaskSettings task;
        task.id = n;
        task.aktiv = true;
        task.source = dir.mkdir(base + "/in");
        task.destination = dir.mkdir(base + "/out");
        task.backup = dir.mkdir(base + "/backup");
        if (c.sourceMissing)
            ::rmdir(task.source.c_str());
        else
            dir.chmod(base + "/in", c.source);
        dir.chmod(base + "/out", c.destination);
        dir.chmod(base + "/backup", c.backup);
        dir.chmod(base, c.parent);
        std::optional<TaskSkip> skip;
        std::vector<TTaskProblem> problems;
        {
            AsUnprivileged user;
            if (!user.unprivileged())
                GTEST_SKIP() << "no unprivileged user to check access rights as";
            skip = TaskSkipped(task, std::time(nullptr));
            problems = FolderProblems(task, std::time(nullptr));
        }
        dir.chmod(base, 0755);
        for (const char* folder : {"/in", "/out", "/backup"})
            ::chmod((dir.path(base) + folder).c_str(), 0755); // so that they can be removed
        std::string expected = c.expected;
        for (const auto& [key, value] :
             {std::pair{"{in}", task.source}, std::pair{"{out}", task.destination},
              std::pair{"{backup}", task.backup}})
            if (auto at = expected.find(key); at != std::string::npos)
                expected.replace(at, std::strlen(key), value);
        if (expected.empty()) {
            EXPECT_FALSE(skip) << c.what << ": " << skip->message;
            continue;
        }
        ASSERT_TRUE(skip) << c.what;
        EXPECT_EQ(skip->message, expected) << c.what;
        // The status names the same, as the only problem: the task is skipped.
        ASSERT_EQ(problems.size(), 1u) << c.what;
        EXPECT_EQ(problems[0].kind, c.kind) << c.what;
        EXPECT_EQ(problems[0].text, expected) << c.what;
        EXPECT_STREQ(TaskProblemKindName(problems[0].kind), c.kind == TaskProblemKind::MissingFolder
                                                                ? "missing_folder"
                                                                : "unreachable_folder");
    }
}

// A pause changed while it runs counts from the next second on: a shorter
// one ends it once its time is up, a longer one extends it.
TEST(PassPause, FollowsItsLengthAsItChanges) {
    const struct {
        const char* what;
        int first, later;
        std::chrono::milliseconds least, most;
    } cases[] = {
        {"shortened from an hour to a second", 3600, 1, 900ms, 2500ms},
        {"lengthened from one second to two", 1, 2, 1900ms, 3000ms},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(platform::pauseUntil([&] { return asked++ == 0 ? c.first : c.later; }, {}))
            << c.what;
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_GE(took, c.least) << c.what;
        EXPECT_LE(took, c.most) << c.what;
    }
}

TEST(PassPause, AShortenedPauseTakesEffectWhileTheRunnerWaits) {
    Installation inst;
    inst.sql("UPDATE \"config\" SET \"WaitForNextRun\" = 3600");
    auto runner = inst.start();
    // The first pass is over: the runner waits out its hour.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return QuerySql(inst.dir.root(), "SELECT count(*) FROM \"Runner\" WHERE "
                                             "COALESCE(\"LastPass\", 0) > 0")
                       .toInt() > 0;
        },
        30s))
        << runner->output();
    inst.dir.write("in/a.pdf", ScanPdf(1));
    inst.sql("UPDATE \"config\" SET \"WaitForNextRun\" = 1");
    EXPECT_TRUE(runner->waitForOutput("Add File: " + inst.in + "/a.pdf", 10s)) << runner->output();
    StopRunner(*runner);
}
