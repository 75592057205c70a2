// Several runners on one PostgreSQL database, against a real server that
// the tests start themselves: every file is taken by exactly one runner, a
// killed runner's files and jobs pass to the others, a server that goes
// away is waited for, and no password reaches a log line.
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

#include "ChildProcess.h"
#include "CreateDatabase.h"
#include "Installation.h"
#include "PdfFixtures.h"
#include "PostgresServer.h"
#include "TestDatabase.h"
#include "Waiting.h"
#include "platform/Process.h"
#include "shared/data/Data.h"
#include "shared/data/DatabaseUrl.h"
#include "site/RunnerLiveness.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::string RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       int* code = nullptr) {
    ChildProcess child(program, arguments, {"LC_ALL=C"});
    const int status = child.wait(60s);
    if (code)
        *code = status;
    return child.output();
}

size_t FileCount(const std::string& folder) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        n += entry.path().filename().string()[0] != '.';
    return n;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.')
            names.insert(entry.path().filename().string());
    return names;
}

// Source name -> the states of its jobs.
std::map<std::string, std::vector<std::string>> JobsBySource(const Installation& inst) {
    std::map<std::string, std::vector<std::string>> jobs;
    const QString connection = "SharedDatabaseTestJobs";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
        std::string problem;
        const QString data = QString::fromStdString(inst.dir.path("Data"));
        ConfigureServerConnection(db, *ReadDatabaseUrl(data), problem, PasswordFilePath(data));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec("SELECT \"Source\", \"State\" FROM \"Job\"");
            while (q.next())
                jobs[q.value(0).toString().toStdString()].push_back(
                    q.value(1).toString().toStdString());
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return jobs;
}

// The source folder is empty and `count` jobs are done.
bool AllDone(const Installation& inst, size_t count) {
    if (FileCount(inst.in) > 0)
        return false;
    size_t done = 0;
    for (const auto& [source, states] : JobsBySource(inst))
        done += std::count(states.begin(), states.end(), "done");
    return done >= count;
}

// A session of the test's own on the server, as another runner's would be:
// the locks it takes go when it is closed.
class ServerSession {
  public:
    ServerSession(const QString& url, QString name) : name_(std::move(name)) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
        std::string problem;
        ConfigureServerConnection(db, url, problem);
        open_ = db.open();
    }
    ~ServerSession() {
        close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool open() const { return open_; }
    bool exec(const QString& sql) const {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        return query.exec(sql);
    }
    void close() const { QSqlDatabase::database(name_, false).close(); }

  private:
    QString name_;
    bool open_ = false;
};

// A running job of runner PID 4242 on the host "far-away-host", for the file
// far.pdf of the installation's task, started from its backup.
void InsertFarJob(const Installation& inst, const std::string& destination) {
    inst.sql(
        QString(
            "INSERT INTO \"Job\" (\"TaskID\", \"Source\", \"BackupPath\", "
            "\"Destination\", \"TiffPath\", \"InfoPath\", \"Program\", \"Arguments\", "
            "\"DefaultProgram\", \"FileMask\", \"ProcessID\", \"ProcessStart\", "
            "\"Attempts\", \"State\", \"Created\", \"Updated\", \"LastError\", "
            "\"Host\", \"RunnerPID\", \"BlankPageTol\", \"SourceIdentity\") VALUES (1, "
            "'%1/far.pdf', '%2/far.pdf', '%3', '/far/cache/x.tif', '/far/cache/x.DAT', "
            "'%4', decode('Source=/far/cache/x.tif\\000Dest=%3\\000Info=/far/cache/x.DAT\\000', "
            "'escape'), TRUE, "
            "18, 777, 1, 1, 'running', 0, 0, '', 'far-away-host', 4242, -1, '')")
            .arg(QString::fromStdString(inst.in), QString::fromStdString(inst.backup),
                 QString::fromStdString(destination),
                 QString::fromStdString(inst.dir.path("Glyphon64"))));
}

// The far runner's row (9000; alive only while somebody holds its lock) and
// its running job, whose backup is there; returns the job's destination.
std::string PlantFarRunnerAndJob(const Installation& inst) {
    inst.dir.write("backup/far.pdf", ScanPdf(1));
    inst.sql("INSERT INTO \"Runner\" (\"ID\", \"Host\", \"PID\", \"Started\", \"LastPass\", "
             "\"Active\") VALUES (9000, 'far-away-host', 4242, 0, 0, TRUE)");
    const std::string destination = inst.out + "/far.pdf";
    InsertFarJob(inst, destination);
    return destination;
}

} // namespace

TEST(SharedDatabase, SetUpMakesTheTablesAndAFurtherMachineOnlyJoins) {
    const QString url = RunningPostgresServer().createDatabase();
    TempFolder first, second;
    const std::string setup = ProgramDir() + "/ScandorSetup";
    int code = -1;
    std::string out = RunProgram(setup,
                                 {"--dir", first.root(), "--database", url.toStdString(), "--task",
                                  "/srv/in", "/srv/out", "/srv/backup"},
                                 &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Created database postgresql:"), std::string::npos) << out;
    EXPECT_EQ(out.find(RunningPostgresServer().password().toStdString()), std::string::npos) << out;
    out = RunProgram(setup, {"--dir", second.root(), "--database", url.toStdString()}, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("nothing changed"), std::string::npos) << out;
    for (const TempFolder* folder : {&first, &second}) {
        const auto ini = fs::status(folder->path("Data/scandor.ini"));
        EXPECT_EQ(ini.permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        // The password is kept apart from the URL, in the password file
        // that every program of the installation names to libpq.
        EXPECT_EQ(ReadDatabaseUrl(QString::fromStdString(folder->path("Data"))),
                  UrlWithoutPassword(url));
        EXPECT_EQ(fs::status(folder->path("Data/scandor.pgpass")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // Both machines see the one task; the tables are those of a SQLite database.
    EXPECT_EQ(QuerySql(second.root(), "SELECT \"Source\" FROM \"Task\" WHERE \"Aktiv\"").toString(),
              "/srv/in");
    for (const char* table : {"Task", "config", "Job", "Runner"})
        EXPECT_TRUE(
            QuerySql(second.root(), QString("SELECT count(*) FROM \"%1\"").arg(table)).isValid())
            << table;
}

TEST(SharedDatabase, AnOlderTaskTableGetsTheNewerColumns) {
    const QString url = RunningPostgresServer().createDatabase();
    TempFolder folder;
    CreateServerDatabase(QString::fromStdString(folder.root()), url, std::nullopt);
    ExecSql(folder.root(),
            "DROP TABLE \"Job\"; DROP TABLE \"Runner\"; ALTER TABLE \"Task\" DROP COLUMN "
            "\"BlankPageDel\"; ALTER TABLE \"Task\" DROP COLUMN \"BlankPageTol\"; "
            "ALTER TABLE \"Task\" DROP COLUMN \"BackupDateDir\"");
    {
        TDM dm(folder.root()); // connects and upgrades, as every program does
        EXPECT_TRUE(dm.myDatabase.Connected());
        EXPECT_TRUE(dm.TaskTable.Active());
    }
    EXPECT_TRUE(QuerySql(folder.root(),
                         "SELECT count(\"BlankPageTol\") + count(\"BackupDateDir\") FROM \"Task\"")
                    .isValid());
    EXPECT_TRUE(QuerySql(folder.root(), "SELECT count(*) FROM \"Job\"").isValid());
}

TEST(SharedDatabase, TheTextPathsOfOlderJobsBecomeBytes) {
    const QString url = RunningPostgresServer().createDatabase();
    TempFolder folder;
    CreateServerDatabase(QString::fromStdString(folder.root()), url, std::nullopt);
    QStringList columns;
    for (const char* name :
         {"Source", "BackupPath", "Destination", "TiffPath", "InfoPath", "Program"})
        columns << QString(
                       "ALTER COLUMN \"%1\" TYPE VARCHAR(4096) USING convert_from(\"%1\", 'UTF8')")
                       .arg(name);
    ExecSql(folder.root(), "ALTER TABLE \"Job\" " + columns.join(", ") +
                               "; INSERT INTO \"Job\" (\"Source\", \"State\") VALUES "
                               "('/in/Rechnung äöü.pdf', 'running')");
    TDM dm(folder.root());
    ASSERT_TRUE(dm.myDatabase.Connected());
    EXPECT_EQ(QuerySql(folder.root(),
                       "SELECT pg_typeof(\"Source\")::text || pg_typeof(\"Program\")::text "
                       "FROM \"Job\"")
                  .toString(),
              "byteabytea");
    EXPECT_EQ(QuerySql(folder.root(), "SELECT encode(\"Source\", 'hex') FROM \"Job\"").toString(),
              QString(QByteArray("/in/Rechnung äöü.pdf").toHex()));
}

TEST(SharedDatabase, AServerThatRefusesTheLoginIsReportedWithoutThePassword) {
    const QString url = RunningPostgresServer().createDatabase();
    const std::string secret = "Wr0ng-Secret-9";
    struct Case {
        const char* name;
        QString url;
        const char* expected;
    } cases[] = {
        {"wrong password",
         RunningPostgresServer().url(url.section('/', 3, 3).section('?', 0, 0),
                                     QString::fromStdString(secret)),
         "password authentication failed"},
        {"no server",
         "postgresql:///scandor?host=/nonexistent-socket-folder&password=" +
             QString::fromStdString(secret),
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        Installation inst(url);
        WriteDatabaseIni(QString::fromStdString(inst.dir.path("Data")), c.url);
        auto runner = inst.start();
        EXPECT_EQ(runner->wait(60s), 1) << c.name;
        const std::string out = runner->output();
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.name << "\n" << out;
        EXPECT_NE(out.find("Scandor finish"), std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(out.find(secret), std::string::npos) << c.name << "\n" << out;
    }
}

// Three runners, two tasks, 150 files each and more while the kills go on;
// one runner is killed again and again.
TEST(SharedDatabase, ThreeRunnersTakeEveryFileOnceThoughOneIsKilledAgainAndAgain) {
    const QString url = RunningPostgresServer().createDatabase();
    Installation a(url), b(url, &a), c(url, &a);
    TempFolder second;
    const std::string in2 = second.mkdir("in"), out2 = second.mkdir("out"),
                      backup2 = second.mkdir("backup");
    a.addTask(in2, out2, backup2);
    const std::string pdf = ScanPdf(1);
    std::set<std::string> expected;
    // Each file appears whole (written aside, renamed in), as the runners
    // may be looking already.
    auto addFiles = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = "scan " + std::to_string(1000 + expected.size()) + ".pdf";
            expected.insert(name);
            for (const std::string& folder : {a.in, in2}) {
                std::ofstream(folder + "/" + name + ".part", std::ios::binary) << pdf;
                fs::rename(folder + "/" + name + ".part", folder + "/" + name);
            }
        }
    };
    addFiles(150);
    auto runnerA = a.start();
    auto runnerB = b.start();
    auto runnerC = c.start();
    std::string killedOutput;
    std::mt19937 random(20261213);
    int killsAmidWork = 0;
    for (int kills = 0; kills < 12; ++kills) {
        // The kills come at times, not at points of the work: on a fast
        // machine the files would run out first.
        if (FileCount(a.in) + FileCount(in2) < 100)
            addFiles(50);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(150, 700)(random)));
        killsAmidWork += FileCount(a.in) + FileCount(in2) > 0;
        runnerA->kill(SIGKILL);
        runnerA->wait(10s);
        killedOutput += runnerA->output();
        runnerA = a.start();
    }
    EXPECT_GE(killsAmidWork, 10) << "the files were done before the runner was killed ten times";
    const size_t jobCount = 2 * expected.size();
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (FileCount(a.in) + FileCount(in2) > 0)
                return false;
            const auto jobs = JobsBySource(a);
            size_t done = 0;
            for (const auto& [source, states] : jobs)
                done += std::count(states.begin(), states.end(), "done");
            return done >= jobCount;
        },
        240s, 200ms))
        << "left: " << FileCount(a.in) + FileCount(in2) << "\n"
        << runnerB->output();

    int code = -1;
    const std::string status = RunProgram(a.runner, {"--status"}, &code);
    EXPECT_EQ(CountOf(status, "Runner: "), 3u) << status;

    for (auto* runner : {runnerA.get(), runnerB.get(), runnerC.get()})
        runner->kill(SIGTERM);
    for (auto* runner : {runnerA.get(), runnerB.get(), runnerC.get()})
        EXPECT_EQ(runner->wait(20s), 0);

    const auto jobs = JobsBySource(a);
    EXPECT_EQ(jobs.size(), jobCount);
    for (const auto& [source, states] : jobs)
        EXPECT_EQ(states, std::vector<std::string>{"done"}) << source;
    EXPECT_EQ(Names(a.out), expected) << "an output is missing or doubled";
    EXPECT_EQ(Names(out2), expected) << "an output is missing or doubled";
    for (const auto& name : expected) {
        EXPECT_TRUE(fs::exists(a.backup + "/" + name)) << name;
        EXPECT_TRUE(fs::exists(backup2 + "/" + name)) << name;
    }
    const std::string all =
        killedOutput + runnerA->output() + runnerB->output() + runnerC->output();
    EXPECT_EQ(CountOf(all, "kept for next run"), 0u) << all;
}

// The server goes away for 20 s in the middle of a batch.
TEST(SharedDatabase, AServerThatGoesAwayIsWaitedForAndNothingIsDoneTwice) {
    const QString url = RunningPostgresServer().createDatabase();
    Installation a(url), b(url, &a);
    a.sql("UPDATE \"config\" SET \"WaitFoNextFile\" = 1");
    const std::string pdf = ScanPdf(1);
    std::set<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "batch-" + std::to_string(100 + i) + ".pdf";
        expected.insert(name);
        a.dir.write("in/" + name, pdf);
    }
    auto runnerA = a.start();
    auto runnerB = b.start();
    ASSERT_TRUE(WaitUntil([&] { return FileCount(a.out) >= 4; }, 60s)) << runnerA->output();
    PostgresServer& server = RunningPostgresServer();
    server.stop();
    std::this_thread::sleep_for(20s);
    server.start();
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(WaitUntil([&] { return AllDone(a, expected.size()); }, 120s, 200ms))
        << runnerA->output() << runnerB->output();
    runnerA->kill(SIGTERM);
    runnerB->kill(SIGTERM);
    EXPECT_EQ(runnerA->wait(20s), 0);
    EXPECT_EQ(runnerB->wait(20s), 0);
    for (auto* runner : {runnerA.get(), runnerB.get()}) {
        const std::string out = runner->output();
        EXPECT_EQ(CountOf(out, "Database connection lost"), 1u) << out;
        EXPECT_EQ(CountOf(out, "Database connection back after"), 1u) << out;
    }
    const auto jobs = JobsBySource(a);
    EXPECT_EQ(jobs.size(), expected.size());
    for (const auto& [source, states] : jobs)
        EXPECT_EQ(states, std::vector<std::string>{"done"}) << source;
    EXPECT_EQ(Names(a.out), expected);
    EXPECT_EQ(Names(a.backup), expected);
}

// A job of a runner on another machine: left alone while that runner lives,
// taken over once it is gone.
TEST(SharedDatabase, AnOrphanedJobOfAnotherMachineIsTakenOverOnceItsRunnerIsGone) {
    const QString url = RunningPostgresServer().createDatabase();
    Installation inst(url);
    const std::string destination = PlantFarRunnerAndJob(inst);

    // The far runner is alive: this session holds its lock.
    {
        const ServerSession far(url, "FarRunner");
        ASSERT_TRUE(far.open());
        ASSERT_TRUE(far.exec("SELECT pg_advisory_lock(1396919890, 9000)"));
        auto runner = inst.start();
        ASSERT_TRUE(runner->waitForOutput("Scandor Run", 30s));
        std::this_thread::sleep_for(3s); // three passes
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_EQ(runner->output().find("taken over"), std::string::npos) << runner->output();
        far.close();

        ASSERT_TRUE(runner->waitForOutput(
            "OCR job of runner far-away-host PID 4242 taken over: " + destination, 90s))
            << runner->output();
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(destination); }, 30s)) << runner->output();
        ASSERT_TRUE(WaitUntil(
            [&] { return JobsBySource(inst).begin()->second == std::vector<std::string>{"done"}; },
            30s))
            << runner->output();
        runner->kill(SIGTERM);
        runner->wait(10s);
        EXPECT_EQ(
            QuerySql(inst.dir.root(), "SELECT \"Host\" FROM \"Job\"").toString().toStdString(),
            platform::hostName());
    }
}

// Two Scandor databases on one server: a live runner of the other database
// with the same row key does not keep a dead runner of this one alive.
TEST(SharedDatabase, ARunnerOfAnotherDatabaseWithTheSameKeyDoesNotKeepADeadOneAlive) {
    const QString url = RunningPostgresServer().createDatabase();
    Installation inst(url);
    const std::string destination = PlantFarRunnerAndJob(inst);
    const ServerSession other(RunningPostgresServer().createDatabase(), "OtherDatabaseRunner");
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(other.exec("SELECT pg_advisory_lock(1396919890, 9000)"));
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput(
        "OCR job of runner far-away-host PID 4242 taken over: " + destination, 90s))
        << runner->output();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(destination); }, 30s)) << runner->output();
    runner->kill(SIGTERM);
    EXPECT_EQ(runner->wait(10s), 0);
}

// A runner whose lock on the server another connection holds (an old
// session of its own that the server has not yet seen end) would count as
// dead to the others as soon as that session ends: it ends that session
// first, says so, and takes nothing before it holds its lock itself.
TEST(SharedDatabase, ARunnerWhoseLockIsHeldByAnOldSessionEndsItBeforeItWorks) {
    const QString url = RunningPostgresServer().createDatabase();
    Installation inst(url);
    inst.dir.write("in/near.pdf", ScanPdf(1));
    const ServerSession old(url, "OldSession");
    ASSERT_TRUE(old.open());
    // The new runner's row is the first of the table: its lock is taken.
    ASSERT_TRUE(old.exec("SELECT pg_advisory_lock(1396919890, n) FROM generate_series(1, 20) n"));
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput(
        "Runner lock 1 was held by an old connection of this runner; that connection is ended",
        30s))
        << runner->output();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(inst.out + "/near.pdf"); }, 30s))
        << runner->output();
    const std::string log = runner->output();
    EXPECT_LT(log.find("that connection is ended"), log.find("Render File: "));
    EXPECT_FALSE(old.exec("SELECT 1")) << "the old session still lives";
    runner->kill(SIGTERM);
    EXPECT_EQ(runner->wait(10s), 0);
}

// Another runner may be copying into the same backup folder right now.
TEST(SharedDatabase, OnlyAHalfCopyNobodyWroteForTenMinutesIsALeftover) {
    Installation inst(RunningPostgresServer().createDatabase());
    inst.dir.write("backup/.scandor-copy-old123", "half");
    inst.dir.write("backup/.scandor-copy-new456", "half");
    inst.dir.age("backup/.scandor-copy-old123", 11 * 60);
    inst.dir.age("backup/.scandor-copy-new456", 60);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput(
        "Leftover temporary file removed: " + inst.backup + "/.scandor-copy-old123", 30s))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_TRUE(fs::exists(inst.backup + "/.scandor-copy-new456"));
}

namespace {

// The OCR program takes seconds, so that jobs run while the disruption
// comes.
const std::vector<std::string> SlowOcr = {"SCANDOR_FAKE_OCR_DELAY_MS=3000"};

// Ends every server session of the runner whose row names `host`: what a
// server restart, a failover or a cut network does to that one machine.
int EndSessionsOf(const QString& url, const std::string& host) {
    const ServerSession admin(url, "EndSessions");
    if (!admin.open())
        return 0;
    QSqlQuery q(QSqlDatabase::database("EndSessions", false));
    q.exec(QString("SELECT count(pg_terminate_backend(l.pid)) FROM pg_locks l JOIN \"Runner\" r "
                   "ON l.locktype = 'advisory' AND l.classid = 1396919890 AND l.objid::bigint = "
                   "r.\"ID\" AND l.objsubid = 2 WHERE r.\"Host\" = '%1'")
               .arg(QString::fromStdString(host)));
    return q.next() ? q.value(0).toInt() : 0;
}

size_t RunningJobs(const Installation& inst) {
    size_t running = 0;
    for (const auto& [source, states] : JobsBySource(inst))
        running += std::count(states.begin(), states.end(), "running");
    return running;
}

// Every document once in the destination, every original in the backup,
// one finished job each, and no OCR program started twice.
void ExpectEveryDocumentOnce(const Installation& a, const Installation& b,
                             const std::set<std::string>& expected, const std::string& log) {
    ASSERT_TRUE(WaitUntil([&] { return AllDone(a, expected.size()); }, 180s, 200ms)) << log;
    EXPECT_EQ(Names(a.out), expected) << log;
    EXPECT_EQ(Names(a.backup), expected);
    for (const auto& [source, states] : JobsBySource(a))
        EXPECT_EQ(states, std::vector<std::string>{"done"}) << source;
    EXPECT_EQ(a.ocrCalls().size() + b.ocrCalls().size(), expected.size())
        << "an OCR program was started twice\n"
        << log;
}

} // namespace

// Two machines; while their OCR programs run, one machine's server sessions
// are ended three times, or the server itself restarts. The runner that is
// cut off is not taken for dead while it reconnects, so none of its
// documents is done a second time.
TEST(SharedDatabase, SessionsThatEndWhileJobsRunCostNoDocumentTwice) {
    enum class Disruption { SessionsEnded, ServerRestarted };
    for (const Disruption disruption : {Disruption::SessionsEnded, Disruption::ServerRestarted}) {
        SCOPED_TRACE(disruption == Disruption::SessionsEnded ? "sessions ended"
                                                             : "server restarted");
        const QString url = RunningPostgresServer().createDatabase();
        Installation a(url), b(url, &a);
        const std::string pdf = ScanPdf(1);
        std::set<std::string> expected;
        for (int i = 0; i < 10; ++i) {
            const std::string name = "invoice " + std::to_string(100 + i) + ".pdf";
            expected.insert(name);
            a.dir.write("in/" + name, pdf);
        }
        auto runnerA = a.startOnHost("alpha", false, SlowOcr);
        if (!runnerA)
            GTEST_SKIP() << "no namespaces here (needs root)";
        auto runnerB = b.startOnHost("beta", false, SlowOcr);
        ASSERT_TRUE(WaitUntil([&] { return RunningJobs(a) >= 2; }, 60s)) << runnerA->output();
        if (disruption == Disruption::SessionsEnded) {
            // Each time once the runner has its session back.
            for (int round = 0; round < 3; ++round)
                EXPECT_TRUE(WaitUntil([&] { return EndSessionsOf(url, "alpha") > 0; }, 20s, 300ms))
                    << round;
        } else {
            PostgresServer& server = RunningPostgresServer();
            server.stop();
            std::this_thread::sleep_for(5s);
            server.start();
            ASSERT_TRUE(server.running());
        }
        ExpectEveryDocumentOnce(a, b, expected, runnerA->output() + runnerB->output());
        for (auto* runner : {runnerA.get(), runnerB.get()}) {
            runner->kill(SIGTERM);
            EXPECT_EQ(runner->wait(20s), 0);
            EXPECT_EQ(runner->output().find("taken over"), std::string::npos) << runner->output();
        }
    }
}

// Two machines cloned from one image: the same host name and, each in a
// process namespace of its own, the same process number. Each knows its own
// jobs by its runner key, and neither restarts the other's as its own.
TEST(SharedDatabase, TwinMachinesWithTheSameHostAndProcessNumberKeepTheirJobsApart) {
    const QString url = RunningPostgresServer().createDatabase();
    Installation a(url), b(url, &a);
    const std::string pdf = ScanPdf(1);
    std::set<std::string> expected;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "twin " + std::to_string(i) + ".pdf";
        expected.insert(name);
        a.dir.write("in/" + name, pdf);
    }
    auto runnerA = a.startOnHost("twin", true, SlowOcr);
    if (!runnerA)
        GTEST_SKIP() << "no namespaces here (needs root)";
    auto runnerB = b.startOnHost("twin", true, SlowOcr);
    ExpectEveryDocumentOnce(a, b, expected, runnerA->output() + runnerB->output());
    EXPECT_EQ(QuerySql(a.dir.root(), "SELECT count(DISTINCT \"PID\") FROM \"Runner\"").toInt(), 1)
        << "the runners were meant to share their process number";
    for (auto* runner : {runnerA.get(), runnerB.get()}) {
        EXPECT_EQ(runner->output().find("neu gestartet"), std::string::npos) << runner->output();
        runner->kill(SIGTERM);
        runner->wait(20s);
    }
}

// A runner that ends between copying a PDF that has text and deleting its
// source leaves the source behind; the next runner finds the copy recorded
// and does not copy it again. The state is made exactly: the source is
// linked back, same file, same name, after the runner deleted it.
TEST(SharedDatabase, ATextPdfCopiedBeforeTheRunnerEndedIsNotCopiedAgain) {
    const QString url = RunningPostgresServer().createDatabase();
    Installation inst(url);
    inst.sql("UPDATE \"Task\" SET \"PDFTextIgnore\" = TRUE");
    inst.dir.write("in/letter.pdf", TextPdf(1, 800));
    const std::string kept = inst.dir.path("letter-kept.pdf");
    ASSERT_EQ(::link((inst.in + "/letter.pdf").c_str(), kept.c_str()), 0);
    {
        auto runner = inst.start();
        ASSERT_TRUE(WaitUntil([&] { return !fs::exists(inst.in + "/letter.pdf"); }, 30s))
            << runner->output();
        runner->kill(SIGTERM);
        EXPECT_EQ(runner->wait(20s), 0);
    }
    ASSERT_EQ(Names(inst.out), std::set<std::string>{"letter.pdf"});
    ASSERT_EQ(::link(kept.c_str(), (inst.in + "/letter.pdf").c_str()), 0);
    auto runner = inst.start();
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(inst.in + "/letter.pdf"); }, 30s))
        << runner->output();
    runner->kill(SIGTERM);
    EXPECT_EQ(runner->wait(20s), 0);
    EXPECT_EQ(Names(inst.out), std::set<std::string>{"letter.pdf"}) << runner->output();
    EXPECT_EQ(JobsBySource(inst).begin()->second, std::vector<std::string>{"copied"});
    EXPECT_TRUE(inst.ocrCalls().empty());
}

// A runner cut off long enough to be counted dead finds, when it returns,
// its job taken over by another runner: it ends its own program for it and
// writes nothing of the job, which the new owner finishes.
TEST(SharedDatabase, ARunnerWhoseJobWasTakenOverEndsItsOwnProgram) {
    const QString url = RunningPostgresServer().createDatabase();
    Installation inst(url);
    inst.dir.write("in/taken.pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_DELAY_MS=60000"});
    ASSERT_TRUE(WaitUntil([&] { return RunningJobs(inst) == 1 && !inst.ocrCalls().empty(); }, 30s))
        << runner->output();
    // What a takeover writes: another runner's key and host, and the attempt
    // it started; that runner lives.
    inst.sql("INSERT INTO \"Runner\" (\"ID\", \"Host\", \"PID\", \"Started\", \"LastPass\", "
             "\"Active\", \"Heartbeat\") VALUES (777, 'new-owner', 1, 0, 0, TRUE, "
             "CAST(EXTRACT(EPOCH FROM now()) AS BIGINT) + 3600)");
    inst.sql("UPDATE \"Job\" SET \"RunnerID\" = 777, \"Host\" = 'new-owner', \"RunnerPID\" = 1, "
             "\"Attempts\" = \"Attempts\" + 1");
    ASSERT_TRUE(runner->waitForOutput("OCR program ended, its job is another runner's now: ", 30s))
        << runner->output();
    std::this_thread::sleep_for(2s); // two more passes
    runner->kill(SIGTERM);
    EXPECT_EQ(runner->wait(20s), 0);
    EXPECT_TRUE(Names(inst.out).empty()) << "the ended program wrote its document";
    EXPECT_EQ(QuerySql(inst.dir.root(), "SELECT \"Host\" FROM \"Job\"").toString(), "new-owner");
    EXPECT_EQ(QuerySql(inst.dir.root(), "SELECT \"State\" FROM \"Job\"").toString(), "running");
}

namespace {

// A machine of its own on this one: a network namespace joined to this
// machine by a virtual link, this side 10.201.N.1, the other 10.201.N.2.
// Cutting the link and killing every process inside is what a power cut
// does to that machine: nothing more is sent, not even a reset.
class NetworkMachine {
  public:
    NetworkMachine() {
        const int net = static_cast<int>(::getpid() % 200) + 20;
        name_ = "scandor-test-" + std::to_string(::getpid());
        link_ = "sct" + std::to_string(::getpid() % 100000);
        hostAddress_ = "10.201." + std::to_string(net) + ".1";
        const std::string inside = "10.201." + std::to_string(net) + ".2";
        made_ = ::geteuid() == 0 &&
                shell("ip netns add " + name_ + " && ip link add " + link_ +
                      " type veth peer name inside netns " + name_ + " && ip addr add " +
                      hostAddress_ + "/24 dev " + link_ + " && ip link set " + link_ +
                      " up && ip -n " + name_ + " addr add " + inside + "/24 dev inside && ip -n " +
                      name_ + " link set inside up && ip -n " + name_ + " link set lo up");
    }
    ~NetworkMachine() {
        shell("ip netns del " + name_ + " 2>/dev/null; ip link del " + link_ + " 2>/dev/null");
    }
    NetworkMachine(const NetworkMachine&) = delete;
    NetworkMachine& operator=(const NetworkMachine&) = delete;

    bool made() const { return made_; }
    const std::string& name() const { return name_; }
    const std::string& hostAddress() const { return hostAddress_; }
    // The link goes down, then every process of the machine is killed.
    void powerCut() const {
        shell("ip -n " + name_ + " link set inside down");
        shell("ip netns pids " + name_ + " | xargs -r kill -KILL");
    }

  private:
    static bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

    std::string name_, link_, hostAddress_;
    bool made_ = false;
};

} // namespace

// One of two machines loses power while its OCR programs run. The server
// notices the dead machine by its own probes, its lock and claims go, and
// the other runner does its documents: within the grace and a minute after
// the cut, each once.
TEST(SharedDatabase, AMachineThatLosesPowerCostsItsDocumentsAMinuteNotHours) {
    NetworkMachine machine;
    if (!machine.made())
        GTEST_SKIP() << "no network namespaces here (needs root and iproute2)";
    PostgresServer server(machine.hostAddress());
    ASSERT_TRUE(server.running()) << server.problem();
    const QString url = server.createDatabase();
    Installation a(url), b(url, &a);
    const std::string pdf = ScanPdf(1);
    std::set<std::string> expected;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "letter " + std::to_string(i) + ".pdf";
        expected.insert(name);
        a.dir.write("in/" + name, pdf);
    }
    const std::vector<std::string> slow = {"SCANDOR_FAKE_OCR_DELAY_MS=8000"};
    auto runnerA = a.startInNetwork(machine.name(), "alpha", slow);
    ASSERT_TRUE(WaitUntil([&] { return RunningJobs(a) >= 2; }, 60s)) << runnerA->output();
    auto runnerB = b.startOnHost("beta", false, slow);
    ASSERT_NE(runnerB, nullptr);
    machine.powerCut();
    const auto cut = std::chrono::steady_clock::now();
    const auto grace = std::chrono::seconds(RunnerGraceSeconds(1));
    const std::string log = runnerA->output();
    EXPECT_TRUE(WaitUntil([&] { return AllDone(a, expected.size()); }, grace + 60s, 200ms))
        << runnerB->output();
    const auto took = std::chrono::steady_clock::now() - cut;
    std::cout << "documents of the dead machine done "
              << std::chrono::duration_cast<std::chrono::seconds>(took).count()
              << " s after the cut (grace " << grace.count() << " s)\n";
    // Each document once: a second output would have pushed the first aside.
    EXPECT_EQ(Names(a.out), expected) << runnerB->output();
    EXPECT_EQ(Names(a.backup), expected);
    for (const auto& [source, states] : JobsBySource(a))
        EXPECT_EQ(states, std::vector<std::string>{"done"}) << source;
    runnerB->kill(SIGTERM);
    EXPECT_EQ(runnerB->wait(20s), 0);
}
