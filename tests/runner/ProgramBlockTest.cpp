// The runner as a program: started for real beside a real database.
#include "RunnerFixture.h"

#include "ChildProcess.h"

#include <regex>
#include <signal.h>

using namespace std::chrono_literals;

namespace {

// The messages of the output, time stamps removed ("! " lines stay whole).
std::vector<std::string> messages(const std::string& output) {
    std::vector<std::string> lines;
    std::regex stamped(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d: (.*) )");
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        std::string line = output.substr(start, end - start);
        std::smatch m;
        lines.push_back(std::regex_match(line, m, stamped) ? m[1].str() : line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> cLocale() {
    return {"LC_ALL=C", "LANG=C"};
}

} // namespace

// A runner that ends by itself could not use its database: exit status 1,
// so that a service manager sees it failed.
TEST(ProgramBlock, WithoutADataFolderReportsTheEngineAndFinishesWithOne) {
    TempFolder dir;
    ChildProcess runner(InstallRunner(dir.root()), {}, cLocale());
    ASSERT_EQ(runner.wait(30s), 1);
    std::string reason = "Datenbankverzeichnis " + dir.root() + "/Data existiert nicht";
    std::vector<std::string> expected = {"! " + reason, "Vellmark Scandor PRO Console 3.4.0.1",
                                         "Start Console", reason, "Scandor finish"};
    EXPECT_EQ(messages(runner.output()), expected);
    EXPECT_FALSE(dir.exists("Data"));
}

TEST(ProgramBlock, AMissingTaskTableEndsTheFirstPassWithTheAbort) {
    TempFolder dir;
    CreateTestDatabase(dir.root());
    ExecSql(dir.root(), "DROP TABLE Task");
    ChildProcess runner(InstallRunner(dir.root()), {}, cLocale());
    ASSERT_EQ(runner.wait(30s), 1);
    std::vector<std::string> expected = {
        "! no such table: Task", "Vellmark Scandor PRO Console 3.4.0.1",
        "Start Console",         "Connect DB",
        "Scandor Run",           "! no such table: Task",
        "Operation abgebrochen", "Scandor finish"};
    EXPECT_EQ(messages(runner.output()), expected);
}

// Runners that worked on a job table that cannot hold what they write would
// lose track of their documents: the failed upgrade is said once, with the
// engine's reason, and ends the runner before it takes anything.
TEST(ProgramBlock, ARunnersTableThatCannotBeUpgradedIsSaidOnceAndEndsTheRunner) {
    TempFolder dir;
    CreateTestDatabase(dir.root());
    ExecSql(dir.root(), "DROP TABLE Job; CREATE VIEW Job AS SELECT 1 AS ID");
    ChildProcess runner(InstallRunner(dir.root()), {}, cLocale());
    ASSERT_EQ(runner.wait(30s), 1);
    const std::vector<std::string> lines = messages(runner.output());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("! The job and runner tables cannot be brought up to date: ", 0), 0u)
        << runner.output();
    const std::vector<std::string> rest(lines.begin() + 1, lines.end());
    EXPECT_EQ(rest,
              (std::vector<std::string>{"Vellmark Scandor PRO Console 3.4.0.1", "Start Console",
                                        "Operation abgebrochen", "Scandor finish"}))
        << runner.output();
}

TEST(ProgramBlock, PassesReportMissingFoldersOfActiveTasksOnlyAndTakeChangesAtTheNextPass) {
    TempFolder dir;
    CreateTestDatabase(dir.root());
    std::string present = dir.mkdir("ordner mit ü");
    QString p = QString::fromStdString(present);
    ExecSql(dir.root(), QString("UPDATE config SET WaitForNextRun = 0;"
                                "INSERT INTO Task (Aktiv, Source, Destination, Backup) VALUES (0, "
                                "'/nope', '/nope', '/nope');"
                                "INSERT INTO Task (Aktiv, Source, Destination, Backup) VALUES (1, "
                                "'/gone1', '/gone2', '/gone3');"
                                "INSERT INTO Task (Aktiv, Source, Destination, Backup) VALUES (1, "
                                "'%1', '%1', '/gone4')")
                            .arg(p));
    ChildProcess runner(InstallRunner(dir.root()), {}, cLocale());
    ASSERT_TRUE(runner.waitForOutput("Backup Directory missing:/gone4", 30s)) << runner.output();
    ASSERT_TRUE(runner.waitForOutput("Scandor Run", 1s));
    // A task switched on while the runner runs is seen from a later pass.
    ExecSql(dir.root(), "UPDATE Task SET Aktiv = 1 WHERE Source = '/nope'");
    ASSERT_TRUE(runner.waitForOutput("Source Directory missing:/nope", 30s)) << runner.output();
    runner.kill(SIGTERM);
    runner.wait(10s);

    std::vector<std::string> lines = messages(runner.output());
    ASSERT_GE(lines.size(), 4u);
    std::vector<std::string> start(lines.begin(), lines.begin() + 4);
    std::vector<std::string> expectedStart = {"Vellmark Scandor PRO Console 3.4.0.1",
                                              "Start Console", "Connect DB", "Scandor Run"};
    EXPECT_EQ(start, expectedStart);
    for (size_t i = 4; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // A stopped runner says so; one that runs as neither root nor with
        // the lease capability says once what it cannot see, and one
        // installed without an OCR program says once that it takes no file.
        if (l.empty() || (l == "Scandor finish" && i + 1 == lines.size()) ||
            l.starts_with("In-use checks") || l.starts_with("File not exists, Glyphon64.exe: "))
            continue;
        EXPECT_TRUE(l == "Source Directory missing:/gone1" ||
                    l == "Backup Directory missing:/gone4" || l == "Source Directory missing:/nope")
            << l;
    }
}
