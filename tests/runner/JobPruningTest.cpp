// The job table keeps finished jobs only for the days of JobRetentionDays:
// the runner deletes older ones, and never a running job or one that still
// stands for a file in the source folder, on SQLite and on a server.
#include <gtest/gtest.h>

#include "Installation.h"
#include "PostgresServer.h"
#include "TestDatabase.h"
#include "Waiting.h"
#include "runner/JobStore.h"

#include <csignal>
#include <ctime>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;

namespace {

struct PlantedJob {
    const char* state;
    int daysOld;
    bool stays;
};

// Final states older than the retention go, the record of an unreadable
// file that is gone as well; a younger one and a running job stay whatever
// their age.
const PlantedJob plantedJobs[] = {
    {"done", 200, false},     {"failed", 200, false},     {"blank", 200, false},
    {"copied", 200, false},   {"unreadable", 200, false}, {"done", 10, true},
    {"unreadable", 10, true}, {"running", 400, true},
};

void PlantJobs(const Installation& inst) {
    const long long now = std::time(nullptr);
    for (const auto& job : plantedJobs) {
        const long long updated = now - 86400LL * job.daysOld;
        // Another machine's job, started by a runner that never existed: its
        // row is looked at, but no program of this machine is its.
        inst.sql(
            QString("INSERT INTO \"Job\" (\"TaskID\", \"Source\", \"Destination\", \"State\", "
                    "\"Created\", \"Updated\", \"Host\", \"RunnerPID\", \"Attempts\", "
                    "\"LastError\") VALUES (1, '%1', '%1', '%2', %3, %3, 'far-away', 1, 3, '')")
                .arg(QString(job.state) + "-" + QString::number(job.daysOld), job.state)
                .arg(updated));
    }
}

std::set<std::string> RemainingJobs(const Installation& inst) {
    std::set<std::string> left;
    for (const auto& job : plantedJobs) {
        const QString name = QString(job.state) + "-" + QString::number(job.daysOld);
        if (QuerySql(inst.dir.root(),
                     "SELECT count(*) FROM \"Job\" WHERE \"Destination\" = '" + name.toUtf8() + "'")
                .toInt() > 0)
            left.insert(name.toStdString());
    }
    return left;
}

std::set<std::string> Expected(bool retentionOn) {
    std::set<std::string> left;
    for (const auto& job : plantedJobs)
        if (job.stays || !retentionOn)
            left.insert(std::string(job.state) + "-" + std::to_string(job.daysOld));
    return left;
}

void CheckPruning(const Installation& inst, int retentionDays) {
    PlantJobs(inst);
    inst.sql(QString("UPDATE \"config\" SET \"JobRetentionDays\" = %1").arg(retentionDays));
    auto runner = inst.start();
    if (retentionDays > 0) {
        EXPECT_TRUE(runner->waitForOutput("Finished jobs older than the retention removed: 5", 30s))
            << runner->output();
    } else {
        // The first pass prunes when anything is due; its end is recorded.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return QuerySql(inst.dir.root(), "SELECT max(\"LastPass\") FROM \"Runner\"")
                           .toLongLong() > 0;
            },
            30s))
            << runner->output();
    }
    EXPECT_EQ(RemainingJobs(inst), Expected(retentionDays > 0));
    runner->kill(SIGTERM);
    runner->wait(30s);
}

} // namespace

TEST(JobPruning, OldFinishedJobsGoAndTheRestStaysOnSQLite) {
    for (int days : {90, 0}) {
        SCOPED_TRACE(days);
        Installation inst;
        CheckPruning(inst, days);
    }
}

TEST(JobPruning, OldFinishedJobsGoAndTheRestStaysOnAServer) {
    for (int days : {90, 0}) {
        SCOPED_TRACE(days);
        Installation inst(RunningPostgresServer().createDatabase());
        CheckPruning(inst, days);
    }
}

TEST(JobPruning, AnUpgradedDatabaseKeepsFinishedJobsNinetyDays) {
    Installation inst;
    // A database of a version before the setting: the column goes, and the
    // upgrade brings it back with its default.
    inst.sql("CREATE TABLE config_old AS SELECT \"WaitForNextRun\", \"WaitFoNextFile\", "
             "\"OcrAppName\", \"OcrAppPath\", \"OcrAppParam\", \"TempDir\", \"UseExOCR\" FROM "
             "\"config\"; DROP TABLE \"config\"; ALTER TABLE config_old RENAME TO \"config\"");
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput("Connect DB", 30s)) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(30s);
    EXPECT_EQ(QuerySql(inst.dir.root(), "SELECT \"JobRetentionDays\" FROM \"config\"").toInt(), 90);
}

// A finished job whose file is still in the source, unchanged, is what keeps
// the file from being handed on again (a runner that could not delete it):
// it stays, however old. The same name with other contents is a new file,
// and its old job goes as any other.
TEST(JobPruning, AJobWhoseFileIsStillInTheSourceUnchangedStays) {
    Installation inst;
    // The task is off, so that nothing but the pruning looks at its files.
    inst.sql("UPDATE \"Task\" SET \"Aktiv\" = 0");
    const std::string kept = inst.dir.write("in/kept.pdf", "the very bytes");
    const std::string changed = inst.dir.write("in/changed.pdf", "new bytes");
    struct stat st {};
    ASSERT_EQ(::lstat(kept.c_str(), &st), 0);
    const QString identity = QString("%1:%2:%3.%4")
                                 .arg(st.st_ino)
                                 .arg(st.st_size)
                                 .arg(st.st_mtim.tv_sec)
                                 .arg(st.st_mtim.tv_nsec);
    const long long old = std::time(nullptr) - 86400LL * 200;
    const auto plant = [&](const std::string& source, const QString& sourceIdentity,
                           const char* name) {
        inst.sql(QString("INSERT INTO \"Job\" (\"TaskID\", \"Source\", \"Destination\", "
                         "\"State\", \"Created\", \"Updated\", \"Host\", \"RunnerPID\", "
                         "\"Attempts\", \"LastError\", \"SourceIdentity\") VALUES (1, '%1', "
                         "'%2', 'done', %3, %3, 'far-away', 1, 1, '', '%4')")
                     .arg(QString::fromStdString(source), name)
                     .arg(old)
                     .arg(sourceIdentity));
    };
    plant(kept, identity, "kept");
    plant(kept, "7:" + identity, "kept, with a device number in front");
    plant(changed, identity, "changed");
    plant(inst.in + "/gone.pdf", identity, "gone");
    auto runner = inst.start();
    EXPECT_TRUE(runner->waitForOutput("Finished jobs older than the retention removed: 2", 30s))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(30s);
    std::set<std::string> left;
    for (const char* name : {"kept", "kept, with a device number in front", "changed", "gone"})
        if (QuerySql(inst.dir.root(),
                     QString("SELECT count(*) FROM \"Job\" WHERE \"Destination\" = '%1'").arg(name))
                .toInt() > 0)
            left.insert(name);
    EXPECT_EQ(left, (std::set<std::string>{"kept", "kept, with a device number in front"}));
}

// The look-ups that every file taken makes by its path and task use the one
// index of both, whatever the history of the task: with 20,000 rows of one
// task, neither engine reads the task's rows.
TEST(SourceLookUp, UsesTheIndexOfPathAndTaskOnBothEngines) {
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "PostgreSQL" : "SQLite");
        std::unique_ptr<Installation> inst =
            server ? std::make_unique<Installation>(RunningPostgresServer().createDatabase())
                   : std::make_unique<Installation>();
        const QString bytes =
            server ? "convert_to('/in/f' || n, 'UTF8')" : "CAST('/in/f' || n AS BLOB)";
        const QString rows =
            server ? "SELECT generate_series(1, 20000) AS n"
                   : "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < "
                     "20000) SELECT n FROM s";
        inst->sql(QString("INSERT INTO \"Job\" (\"TaskID\", \"Source\", \"Destination\", "
                          "\"State\", \"Created\", \"Updated\", \"SourceIdentity\") SELECT 1, %1, "
                          "'', CASE WHEN n % 7 = 0 THEN 'unreadable' ELSE 'done' END, 0, 0, "
                          "'1:2:3.4' FROM (%2) AS t")
                      .arg(bytes, rows));
        if (server)
            inst->sql("ANALYZE \"Job\"");
        const QString path = server ? "convert_to('/in/f77', 'UTF8')" : "CAST('/in/f77' AS BLOB)";
        for (const auto& [name, sql, literals] :
             {std::tuple{"handed off", TJobStore::HandedOffSql(),
                         QStringList{path, "1", "'1:2:3.4'", "'%:1:2:3.4'"}},
              std::tuple{"unreadable", TJobStore::UnreadableSql(),
                         QStringList{path, "1", "'1:2:3.4'"}}}) {
            const std::string plan = QueryPlan(inst->dir.root(), sql, literals);
            EXPECT_NE(plan.find("JobSourceTask"), std::string::npos) << name << "\n" << plan;
            if (!server) {
                EXPECT_NE(plan.find("(Source=? AND TaskID=?"), std::string::npos) << name << "\n"
                                                                                  << plan;
            }
        }
    }
}

// A file that cannot be rendered and is changed again and again keeps one
// record, the one of its present contents, and costs lines only when it
// changes.
TEST(SourceLookUp, AnUnreadableFileChangedAgainAndAgainKeepsOneRecord) {
    Installation inst;
    auto runner = inst.start();
    const std::string rendered = "Render File: " + inst.in + "/garbage.pdf";
    for (int round = 1; round <= 3; ++round) {
        // Another size each time: other contents for certain.
        inst.dir.write("in/garbage.pdf", "not a PDF" + std::string(round, '!'));
        ASSERT_TRUE(WaitUntil(
            [&] { return CountOf(runner->output(), rendered) >= static_cast<size_t>(round); }, 30s))
            << runner->output();
        std::this_thread::sleep_for(1500ms); // recorded, and passes that leave it
    }
    // Known as it is, it is neither rendered nor announced again.
    const std::string added = "Add File: " + inst.in + "/garbage.pdf";
    const size_t announced = CountOf(runner->output(), added);
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(CountOf(runner->output(), added), announced) << runner->output();
    EXPECT_LE(announced, 6u) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(30s);
    EXPECT_EQ(CountOf(runner->output(), rendered), 3u) << runner->output();
    EXPECT_EQ(QuerySql(inst.dir.root(), "SELECT count(*) FROM \"Job\"").toInt(), 1);
    EXPECT_TRUE(inst.dir.exists("in/garbage.pdf"));
}
