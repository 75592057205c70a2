// ScandorSetup's commands on an existing database, run as an admin runs
// them on a server: the real program on real SQLite files and on the test
// PostgreSQL server, its output and exit status, and the rows it leaves.
#include "ChildProcess.h"
#include "CreateDatabase.h"
#include "PostgresServer.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "TestDatabase.h"
#include "shared/data/DatabaseUrl.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Puts `--dir` with the test's folder in front of the arguments, so a test names just the command
// and still works on its own database. The vector is taken by value, so the insertion leaves the
// caller's list, such as a case table, as it was.
ProgramResult RunSetup(const TempFolder& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--dir", dir.root()});
    // Only `LC_ALL` is set here, the rest of the test's environment stays. A program that hangs is
    // killed after the default 60 seconds and comes back with status -1, which fails the status
    // checks for 0, 1 and 2 alike.
    return RunToEnd(ProgramDir() + "/ScandorSetup", arguments, {"LC_ALL=C"});
}

// Every row of a query as text, for comparing a table before and after.
std::vector<std::string> Rows(const std::string& folder, const QString& sql) {
    // Qt keeps connections in one registry for the whole process, and adding a name twice replaces
    // the earlier connection. A fresh UUID for each call keeps these reads apart from any other
    // connection of the test.
    const QString name = QUuid::createUuid().toString();
    std::vector<std::string> rows;
    {
        // The inner block ends the life of `db` and `q` before `removeDatabase` below. Qt expects
        // no open handle on a connection when its name is removed, and warns if one is left.
        QSqlDatabase db;
        // The database is chosen from the folder's `Data`: when a URL can be read there, the rows
        // come from PostgreSQL, otherwise from the SQLite file `scandor.db`. Tests can therefore
        // use one helper for both kinds.
        if (auto url = ReadDatabaseUrl(QString::fromStdString(folder + "/Data"))) {
            db = QSqlDatabase::addDatabase("QPSQL", name);
            std::string problem;
            ConfigureServerConnection(db, *url, problem,
                                      PasswordFilePath(QString::fromStdString(folder + "/Data")));
        } else {
            db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(QString::fromStdString(folder + "/Data/scandor.db"));
        }
        // A failed open or query throws instead of returning no rows, since an empty result could
        // pass for an empty table. GoogleTest reports the exception as a failure of the running
        // test.
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
        while (q.next()) {
            // Fields are joined with `|`, and a database NULL is written as the word, so it
            // differs from empty text: NULL, "" and 5 give `NULL||5`.
            std::string row;
            for (int i = 0; i < q.record().count(); ++i)
                row += (i ? "|" : "") + (q.value(i).isNull() ? std::string("NULL")
                                                             : q.value(i).toString().toStdString());
            rows.push_back(row);
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The order of the columns here is the order of the fields in every expected string below, so a
// column added or moved changes them all. The names are quoted because PostgreSQL would otherwise
// fold them to lower case, and sorting by ID makes two reads comparable.
std::vector<std::string> Tasks(const TempFolder& dir) {
    return Rows(dir.root(), "SELECT \"ID\", \"Aktiv\", \"Source\", \"Destination\", \"Backup\", "
                            "\"PDFA1\", \"PDFTextIgnore\", \"FileLiveTime\", \"BlankPageDel\", "
                            "\"BlankPageTol\", \"BackupDateDir\" FROM \"Task\" ORDER BY \"ID\"");
}

// Only text that ends in a newline counts as a line: "a\nb\n" gives a and b, while "a\nb" gives
// only a. Output whose last line lacks its newline therefore comes out one line short.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and
// database, and its first added task gets ID 1. The three folders really exist, which keeps
// warnings about missing folders out of tests that expect an empty standard error.
class SetupCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateTestDatabase(dir.root());
        in = dir.mkdir("in");
        out = dir.mkdir("out");
        backup = dir.mkdir("backup");
    }
    TempFolder dir;
    std::string in, out, backup;
};

} // namespace

TEST_F(SetupCommands, AddsListsChangesSwitchesAndRemovesTasksKeepingPathsExactly) {
    // A share's folder may be named with anything but '/' and NUL; the
    // trailing separator is the admin's and stays too.
    const std::string odd = dir.mkdir("Eingang Ä=1 \"x\"\n\t-y") + "/";
    // `filelivetime` is written in lower case on purpose: column names are accepted in any case,
    // and the value must still land in FileLiveTime.
    ProgramResult r =
        RunSetup(dir, {"task", "add", odd, out, backup, "PDFA1=yes", "filelivetime=5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Task 1 added\n");
    EXPECT_EQ(r.err, "");
    // The second task covers the other ways to give a value: `--inactive` must store 0 in Aktiv,
    // and `on` must count as yes for BackupDateDir.
    r = RunSetup(dir, {"task", "add", in, out, backup, "--inactive", "BackupDateDir=on"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Task 2 added\n");
    // After the three paths come PDFA1, PDFTextIgnore, FileLiveTime, BlankPageDel, BlankPageTol
    // and BackupDateDir. Task 1 thus reads 1, 0, 5, 0, 24, 0: the 1 and the 5 were given, while 24
    // is the tolerance a task gets when none is named.
    EXPECT_EQ(Tasks(dir), (std::vector<std::string>{
                              "1|1|" + odd + "|" + out + "|" + backup + "|1|0|5|0|24|0",
                              "2|0|" + in + "|" + out + "|" + backup + "|0|0|0|0|24|1",
                          }));

    r = RunSetup(dir, {"task", "list"});
    ASSERT_EQ(r.status, 0) << r.err;
    // One heading and two tasks make three lines. Task 1's source contains a real newline, so
    // printing it raw would make a fourth.
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out; // the control characters shown, not obeyed
    for (const char* heading :
         {"ID", "Aktiv", "Source", "Destination", "Backup", "PDFA1", "PDFTextIgnore",
          "FileLiveTime", "BlankPageDel", "BlankPageTol", "BackupDateDir"})
        EXPECT_NE(lines[0].find(heading), std::string::npos) << heading;
    // `rfind` with position 0 can match only at the very start, so this tests a prefix: the line
    // must begin with the ID and its padding.
    EXPECT_EQ(lines[1].rfind("1  ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("Eingang Ä=1 \"x\"\\n\\t-y/"), std::string::npos) << lines[1];
    // Task 2 was added inactive, and the list must show that as a word, although the table holds
    // 0.
    EXPECT_NE(lines[2].find(" no "), std::string::npos) << lines[2];
    // One column starts at the same place in every line.
    EXPECT_EQ(lines[0].find("Destination"), lines[2].find(out));

    // Three columns change in one call. Source is not among them, so the odd path with its
    // newline, tab and trailing separator has to survive the update unchanged.
    r = RunSetup(dir, {"task", "set", "1", "Destination=" + in, "FileLiveTime=0", "PDFA1=no"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Task 1 changed\n");
    r = RunSetup(dir, {"task", "enable", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunSetup(dir, {"task", "disable", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Task 1 disabled\n");
    // The two tasks have swapped their Aktiv values, which shows that enable and disable touch
    // only the row they name. In task 1 the destination is now `in`, and PDFA1 and FileLiveTime
    // went from 1 and 5 to 0.
    EXPECT_EQ(Tasks(dir), (std::vector<std::string>{
                              "1|0|" + odd + "|" + in + "|" + backup + "|0|0|0|0|24|0",
                              "2|1|" + in + "|" + out + "|" + backup + "|0|0|0|0|24|1",
                          }));

    r = RunSetup(dir, {"task", "remove", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Task 1 removed\n");
    ASSERT_EQ(Tasks(dir).size(), 1u);
    // The remaining task keeps ID 2; removing task 1 does not renumber it.
    EXPECT_EQ(Tasks(dir)[0].rfind("2|", 0), 0u);
}

TEST_F(SetupCommands, BadInputChangesNothingAndExitsWithTwo) {
    // Task 1 must exist first, or the `task set 1` cases could fail for a missing task instead of
    // for the column or value they are about.
    ASSERT_EQ(RunSetup(dir, {"task", "add", in, out, backup}).status, 0);
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The slash and 512 letters make 513 characters, one more than a path may hold.
    const std::string tooLong = "/" + std::string(512, 'a');
    // Many numbers lie just outside their range: 10081 above 10080, 9 and 36 around 10 to 35, 3651
    // above 3650. The twenty nines do not fit in 64 bits and must still give the range message.
    // `\xff` can never occur in UTF-8, whereas `\xc2\x9b` is valid text for a control character,
    // so the first is refused as text and the second is shown escaped. `--inactive` with
    // `Aktiv=yes` counts as twice because both set the same column.
    const Case cases[] = {
        // Columns and values.
        {{"task", "set", "1", "Colour=red"}, "unknown column \"Colour\"; known: Aktiv, Source"},
        {{"task", "set", "1", "ID=7"}, "unknown column \"ID\""},
        {{"task", "set", "1", "Rekursiv=yes"}, "unknown column \"Rekursiv\""},
        {{"task", "set", "1", "FileLiveTime=ten"}, "FileLiveTime takes a whole number"},
        {{"task", "set", "1", "FileLiveTime=5min"}, "FileLiveTime takes a whole number"},
        {{"task", "set", "1", "FileLiveTime=10081"}, "between 0 and 10080, not 10081"},
        {{"task", "set", "1", "FileLiveTime=-1"}, "between 0 and 10080"},
        {{"task", "set", "1", "FileLiveTime=99999999999999999999"}, "between 0 and 10080"},
        {{"task", "set", "1", "BlankPageTol=9"}, "between 10 and 35, not 9"},
        {{"task", "set", "1", "BlankPageTol=36"}, "between 10 and 35"},
        {{"task", "set", "1", "PDFA1=maybe"}, "PDFA1 takes yes or no"},
        {{"task", "set", "1", "Source=relative/in"}, "Source must be an absolute path"},
        {{"task", "set", "1", "Backup="}, "Backup must be an absolute path"},
        {{"task", "set", "1", "Source=/in\xff"}, "Source is not UTF-8 text: /in\\xff\n"},
        {{"task", "set", "1", "Colour\x1b[2J=\x9b"}, "unknown column \"Colour\\x1b[2J\""},
        {{"task", "set", "1", "PDFA1=\xc2\x9b"}, "PDFA1 takes yes or no, not \"\\u009b\""},
        {{"task", "set", "1", "Source=" + tooLong}, "Source holds at most 512 characters"},
        {{"task", "set", "1", "PDFA1=yes", "pdfa1=no"}, "PDFA1 given twice"},
        {{"task", "set", "1", "PDFA1"}, "expected COLUMN=VALUE, not \"PDFA1\""},
        {{"task", "add", in, out, backup, "--inactive", "Aktiv=yes"}, "Aktiv given twice"},
        {{"task", "add", in, out, backup, "Source=/x"}, "Source given twice"},
        {{"task", "add", "in", out, backup}, "Source must be an absolute path"},
        {{"settings", "set", "WaitForNextRun=0"}, "between 1 and 86400"},
        {{"settings", "set", "JobRetentionDays=3651"}, "between 0 and 3650"},
        {{"settings", "set", "TempDir=/tmp"}, "unknown setting \"TempDir\""},
        {{"settings", "set", "FileLiveTime=3"}, "unknown setting \"FileLiveTime\""},
        {{"settings", "set", "OcrAppPath=opt/ocr"},
         "OcrAppPath must be an absolute path (beginning with /) or empty, not \"opt/ocr\""},
        {{"settings", "set", "OcrAppParam=\"{Source}\" \"{Destination}"},
         "OcrAppParam has a double quote without its closing one"},
        // Tasks that are not there.
        {{"task", "set", "7", "PDFA1=yes"}, "there is no task 7"},
        {{"task", "enable", "7"}, "there is no task 7"},
        {{"task", "remove", "7"}, "there is no task 7"},
        {{"task", "remove", "x"}, "\"x\" is not a task ID"},
        {{"task", "remove", "0"}, "\"0\" is not a task ID"},
        {{"task", "disable", "-1"}, "\"-1\" is not a task ID"},
        // Arity and words.
        {{"task"}, "task needs a command"},
        {{"task", "list", "all"}, "usage: task list"},
        {{"task", "add", in, out}, "usage: task add SOURCE DESTINATION BACKUP"},
        {{"task", "set", "1"}, "usage: task set ID COLUMN=VALUE"},
        {{"task", "enable"}, "usage: task enable ID"},
        {{"task", "remove", "1", "2"}, "usage: task remove ID"},
        {{"task", "rename", "1"}, "unknown command \"task rename\""},
        {{"task", "set", "1", "--force", "PDFA1=yes"}, "unknown option --force"},
        {{"task", "add", in, out, backup, "--force"}, "unknown option --force"},
        {{"settings", "show", "all"}, "usage: settings show"},
        {{"settings", "set"}, "usage: settings set NAME=VALUE"},
        {{"settings"}, "settings needs a command"},
        {{"--database", "postgresql://x@y/z", "task", "list"}, "give them apart"},
        {{"task", "list", "--task", "/a", "/b", "/c"}, "--task goes with a new database"},
    };
    // Both tables are read once before all cases and compared once after them, so a refused call
    // that wrote anything shows up there, even if its message and status were right.
    const auto tasks = Tasks(dir);
    const auto settings = Rows(dir.root(), "SELECT * FROM \"config\"");
    for (const auto& c : cases) {
        const ProgramResult r = RunSetup(dir, c.arguments);
        // Status 2 stands for a wrong call; a database that cannot be used gives 1, as a later
        // test checks. A script can tell the two apart.
        EXPECT_EQ(r.status, 2) << c.message << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // What was typed comes back visibly, never as bytes that steer a terminal.
        EXPECT_EQ(r.err.find_first_of("\x1b\x9b\xff"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Tasks(dir), tasks);
    EXPECT_EQ(Rows(dir.root(), "SELECT * FROM \"config\""), settings);
}

TEST_F(SetupCommands, BlankPageRemovalGetsTheWindowsToleranceAndItsWarning) {
    // Tasks as the window adds them: nothing but Aktiv.
    ExecSql(dir.root(), "INSERT INTO \"Task\" (\"Aktiv\") VALUES (1);"
                        "INSERT INTO \"Task\" (\"Aktiv\", \"BlankPageTol\") VALUES (1, 30)");
    // Task 1 was inserted without a tolerance and must end with 24 once removal is on. Task 2
    // brings its own 30, which must not be overwritten.
    ProgramResult r = RunSetup(dir, {"task", "set", "1", "BlankPageDel=yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: blank-page removal may now and then remove a printed page"),
              std::string::npos)
        << r.err;
    r = RunSetup(dir, {"task", "set", "2", "BlankPageDel=yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunSetup(dir, {"task", "set", "2", "BlankPageDel=no"});
    // The warning belongs to switching removal on, so switching it off must stay silent.
    EXPECT_EQ(r.err.find("blank-page"), std::string::npos) << r.err;
    EXPECT_EQ(Rows(dir.root(), "SELECT \"BlankPageTol\" FROM \"Task\" ORDER BY \"ID\""),
              (std::vector<std::string>{"24", "30"}));
}

TEST_F(SetupCommands, WarnsOfFoldersTheRunnerWouldSkipAndStoresTheTaskAnyway) {
    // The destination is the source, however spelt.
    ProgramResult r = RunSetup(dir, {"task", "add", in, in + "/.", backup});
    ASSERT_EQ(r.status, 0) << r.err;
    // `in/.` and `in` differ as text but are the same folder, so the check cannot be a plain
    // comparison of strings. The status is still 0, because a warning does not refuse the task.
    EXPECT_NE(r.err.find("Warning: Task 1 skipped, Destination or Backup is the Source folder"),
              std::string::npos)
        << r.err;
    // The destination is the backup folder: the copy would take the output's name.
    r = RunSetup(dir, {"task", "add", in, out, out + "/"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The message repeats both paths as they were typed, one with the trailing slash and one
    // without, so the admin recognizes the arguments.
    EXPECT_NE(r.err.find("Warning: Task 2 skipped, Destination is the Backup folder: Destination=" +
                         out + " Backup=" + out + "/"),
              std::string::npos)
        << r.err;
    // Shares may be mounted only where the runner works: a folder missing
    // here is said, not refused.
    r = RunSetup(dir, {"task", "add", in, out, dir.path("no\nsuch")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The argument holds a real newline, while the expected text holds a backslash and an n:
    // warnings escape control characters just as refusals do.
    EXPECT_NE(
        r.err.find("Warning: the backup folder " + dir.path("no\\nsuch") + " does not exist here"),
        std::string::npos)
        << r.err;
    // All three tasks are in the table, so none of the warnings above kept one from being stored.
    EXPECT_EQ(Tasks(dir).size(), 3u);
}

TEST_F(SetupCommands, SettingsAreShownAsTheyAreSetAndOnlyTheFirstRowChanges) {
    // The new database already has its settings row, so this adds a second one. Its 77 is the
    // marker that shows whether a change spills over to other rows.
    ExecSql(dir.root(), "INSERT INTO \"config\" (\"WaitForNextRun\") VALUES (77)");
    ProgramResult r =
        RunSetup(dir, {"settings", "set", "WaitForNextRun=30", "useexocr=yes",
                       "OcrAppParam=-i {Source} -o \"{Destination}\"", "JobRetentionDays=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Settings changed\n");
    r = RunSetup(dir, {"settings", "show"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The newline at the end of an expected line pins the whole value: `WaitForNextRun=30` alone
    // would also match 300. The two time limits are checked only for being listed, whatever their
    // value.
    for (const char* line : {"WaitForNextRun=30\n", "WaitFoNextFile=1\n", "UseExOCR=yes\n",
                             "OcrAppName=\n", "OcrAppParam=-i {Source} -o \"{Destination}\"\n",
                             "JobRetentionDays=0\n", "PageTimeLimit=", "OcrTimeLimit="})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    EXPECT_EQ(r.out.find("TempDir"), std::string::npos);
    // `rowid` exists only in SQLite and gives the rows in a fixed order here: the first now holds
    // 30, the added one still 77.
    EXPECT_EQ(Rows(dir.root(), "SELECT \"WaitForNextRun\" FROM \"config\" ORDER BY rowid"),
              (std::vector<std::string>{"30", "77"}));

    // The programs read an empty settings table as all empty; a change
    // makes the row.
    ExecSql(dir.root(), "DELETE FROM \"config\"");
    // With no row in the table an UPDATE would match nothing, so the command has to insert one.
    // Exactly one row with 3 must be there afterwards.
    r = RunSetup(dir, {"settings", "set", "WaitFoNextFile=3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Rows(dir.root(), "SELECT \"WaitFoNextFile\" FROM \"config\""),
              (std::vector<std::string>{"3"}));
}

TEST(SetupCommandsDatabase, AMissingOrBrokenDatabaseExitsWithOneAndIsNotMade) {
    TempFolder dir;
    ProgramResult r = RunSetup(dir, {"task", "list"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("ScandorSetup: "), std::string::npos) << r.err;
    // SQLite creates a missing file when it is opened in the usual way, so a mere `task list` in
    // the wrong folder could leave an empty database behind. The command must notice that it is
    // missing first.
    EXPECT_FALSE(dir.exists("Data"));

    // SQLite does not read a file's header until the first access, so opening this text can
    // succeed and the error comes only with a statement. That too must end in status 1 and a
    // message.
    dir.write("Data/scandor.db", "this is not a database, but forty and more bytes long");
    r = RunSetup(dir, {"settings", "set", "WaitFoNextFile=3"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("ScandorSetup: "), std::string::npos) << r.err;
}

TEST(SetupCommandsDatabase, CreatingStaysAsItWasAndSelectsTheDatabaseToManage) {
    TempFolder dir;
    ProgramResult r = RunSetup(dir, {"--task", "/srv/in", "/srv/out", "/srv/backup"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Created database " + dir.path("Data") + "\n");
    // The same call with other folders finds the database of the first one. The list below must
    // then show `/srv/in` and not `/other/in`, which proves that the second task was dropped and
    // not added.
    r = RunSetup(dir, {"--task", "/other/in", "/other/out", "/other/backup"});
    EXPECT_EQ(r.out, "A database exists in " + dir.path("Data") + "; nothing changed\n");
    // --dir may also follow the command.
    r = RunToEnd(ProgramDir() + "/ScandorSetup", {"task", "list", "--dir", dir.root()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("/srv/in"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("/other/in"), std::string::npos) << r.out;
}

TEST_F(SetupCommands, TheOtherOcrProgramsFolderMayBeEmptyAndItsQuotesBalanced) {
    // This parameter has four double quotes and is accepted; the refused one in the table of bad
    // input has three.
    ProgramResult r = RunSetup(dir, {"settings", "set", "OcrAppPath=/opt/ocr",
                                     "OcrAppParam=\"{Source}\" \"{Destination}/{Filename}\""});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunSetup(dir, {"settings", "set", "OcrAppPath="});
    ASSERT_EQ(r.status, 0) << r.err;
    // The row begins with `|`, so OcrAppPath is now empty text and not NULL, which `Rows` would
    // spell out. OcrAppParam was not named in the second call and keeps its value.
    EXPECT_EQ(Rows(dir.root(), "SELECT \"OcrAppPath\", \"OcrAppParam\" FROM \"config\""),
              (std::vector<std::string>{"|\"{Source}\" \"{Destination}/{Filename}\""}));
}

TEST(SetupCommandsDatabase, ANewDatabasesTaskIsHeldToTheRulesOfTaskAdd) {
    struct Case {
        std::vector<std::string> folders;
        const char* message;
    };
    // In the third case the literal is split after `\xe4`, because a hex escape takes in every hex
    // digit that follows and would swallow the c of `ckup`. In the last case an option stands
    // where the third folder belongs and must not be taken for one.
    const Case cases[] = {
        {{"in", "/srv/out", "/srv/backup"}, "Source must be an absolute path"},
        {{"/srv/in", "./out", "/srv/backup"}, "Destination must be an absolute path"},
        {{"/srv/in", "/srv/out", "/srv/b\xe4" "ckup"}, "Backup is not UTF-8 text: /srv/b\\xe4ckup"},
        {{"/srv/in", "/" + std::string(512, 'o'), "/srv/backup"},
         "Destination holds at most 512 characters"},
        {{"/srv/in", "/srv/out", "--dir"}, "not the option --dir"},
    };
    for (const auto& c : cases) {
        // Each case gets a new folder: a database left by an earlier case would turn the call into
        // one on an existing database and hide the refusal.
        TempFolder dir;
        std::vector<std::string> arguments = {"--task"};
        arguments.insert(arguments.end(), c.folders.begin(), c.folders.end());
        const ProgramResult r = RunSetup(dir, arguments);
        EXPECT_EQ(r.status, 2) << c.message << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The check has to come before creation, otherwise a refused call would leave a database
        // without its task.
        EXPECT_FALSE(dir.exists("Data")) << c.message;
    }
    // One folder standing for another is stored, with the warning of task add.
    TempFolder dir;
    const std::string in = dir.mkdir("in"), backup = dir.mkdir("backup");
    const ProgramResult r = RunSetup(dir, {"--task", in, in + "/.", backup});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: Task 1 skipped, Destination or Backup is the Source folder"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Tasks(dir).size(), 1u);
}

TEST_F(SetupCommands, ARunnerAtWorkTakesAChangeAtItsNextPass) {
    const std::string runner = dir.path("ScandorRun");
    // The runner gets no `--dir` below, so a copy of it is placed beside the test's `Data` folder.
    fs::copy_file(ProgramDir() + "/ScandorRun", runner);
    const std::string tmp = dir.mkdir("tmp");
    // 1 is the smallest wait that `settings set` accepts and keeps the passes close together, so
    // the change is seen well within the 30 seconds.
    ExecSql(dir.root(), "UPDATE \"config\" SET \"WaitForNextRun\" = 1");
    ChildProcess run(runner, {}, {"LC_ALL=C", "TMPDIR=" + tmp});
    // The runner must be up before the task is added. Otherwise it might read the task at its
    // start, and the test would not show that a running one picks up changes.
    ASSERT_TRUE(run.waitForOutput("Scandor Run", 30s)) << run.output();

    // A task whose source is missing is said so by the runner in each pass.
    const std::string missing = dir.path("not-yet");
    ProgramResult r = RunSetup(dir, {"task", "add", missing, out, backup});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(run.waitForOutput("Source Directory missing:" + missing, 30s)) << run.output();
    EXPECT_TRUE(run.running());

    // While it reads the tables at every pass, the settings change too.
    r = RunSetup(dir, {"settings", "set", "WaitFoNextFile=2"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = RunSetup(dir, {"task", "remove", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    run.kill(SIGTERM);
    // Status 0 after SIGTERM means that the runner handled the signal and ended by itself, also
    // after the tables were changed under it.
    EXPECT_EQ(run.wait(30s), 0) << run.output();
}

TEST(SetupCommandsServer, ManagesTheTasksAndSettingsOfThePostgreSqlDatabase) {
    PostgresServer& server = SharedPostgresServer();
    ASSERT_TRUE(server.running()) << server.problem();
    TempFolder dir;
    // `nullopt` creates the database without a first task, so the one added below gets ID 1.
    CreateServerDatabase(QString::fromStdString(dir.root()), server.createDatabase(), std::nullopt);
    const std::string in = dir.mkdir("Eingang Ä \"1\"");
    ProgramResult r = RunSetup(dir, {"task", "add", in, "/srv/out", "/srv/backup", "PDFA1=yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Task 1 added\n");
    // 10080 here and 86400 below are the highest values allowed, so the limits themselves are
    // shown to be accepted on the server.
    r = RunSetup(dir, {"task", "set", "1", "BlankPageDel=yes", "FileLiveTime=10080"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunSetup(dir, {"task", "disable", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // PostgreSQL returns the switches as booleans, which `Rows` prints as true and false where
    // SQLite gives 1 and 0. The tolerance is 24 as there.
    EXPECT_EQ(Tasks(dir), (std::vector<std::string>{"1|false|" + in +
                                                    "|/srv/out|/srv/backup|true|false|10080|true|"
                                                    "24|false"}));
    r = RunSetup(dir, {"settings", "set", "WaitForNextRun=86400", "OcrAppName=ocr"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunSetup(dir, {"settings", "show"});
    EXPECT_NE(r.out.find("WaitForNextRun=86400\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OcrAppName=ocr\n"), std::string::npos) << r.out;
    r = RunSetup(dir, {"task", "list"});
    EXPECT_NE(r.out.find(in), std::string::npos) << r.out;
    // No password in anything the program says.
    EXPECT_EQ(r.out.find(server.password().toStdString()), std::string::npos);
    // Only task 1 exists, so this must be refused with 2 as on SQLite, although a DELETE that
    // matches no row is no error to the server.
    r = RunSetup(dir, {"task", "remove", "2"});
    EXPECT_EQ(r.status, 2) << r.err;
    r = RunSetup(dir, {"task", "remove", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Tasks(dir), std::vector<std::string>());
}
