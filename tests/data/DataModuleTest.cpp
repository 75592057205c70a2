#include "shared/data/Data.h"
#include "shared/data/DatabaseUrl.h"

#include "TempFolder.h"
#include "TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// Captures what the data module reports, as the runner or the tool would.
class DataModuleTest : public ::testing::Test {
  protected:
    // ConsoleMode is global and sends messages to stdout instead of the sink, so a value left over
    // from another test would keep the lists empty.
    void SetUp() override { ConsoleMode = false; }
    TempFolder dir;
    std::vector<std::string> messages, errors;
    // The sink's functions point into this fixture, so a TDM that uses it must not outlive the
    // fixture; the tests keep theirs as locals.
    const TMessageSink sink{[this](const std::string& m) { messages.push_back(m); },
                            [this](const std::string& m) { errors.push_back(m); }};
};

// This table lacks BlankPageDel, BlankPageTol and BackupDateDir, which the upgrade has to add.
const char* olderTaskTable =
    "CREATE TABLE \"Task\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Aktiv\" BOOLEAN, "
    "\"Description\" BLOB, \"Source\" VARCHAR(512), \"Destination\" VARCHAR(512), "
    "\"Backup\" VARCHAR(512), \"Rekursiv\" BOOLEAN, \"PDFTextIgnore\" BOOLEAN, "
    "\"MetaTagIgnore\" BOOLEAN, \"PDFA1\" BOOLEAN, \"FileLiveTime\" INTEGER)";

// The job table as it was while paths were kept as text.
const char* olderJobTable =
    "CREATE TABLE \"Job\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"TaskID\" INTEGER, "
    "\"Source\" VARCHAR(4096), \"BackupPath\" VARCHAR(4096), \"Destination\" VARCHAR(4096), "
    "\"TiffPath\" VARCHAR(4096), \"InfoPath\" VARCHAR(4096), \"Program\" VARCHAR(4096), "
    "\"Arguments\" BLOB, \"DefaultProgram\" BOOLEAN, \"FileMask\" INTEGER, \"ProcessID\" INTEGER, "
    "\"ProcessStart\" INTEGER, \"ExitStatus\" INTEGER, \"Attempts\" INTEGER, \"State\" "
    "VARCHAR(16), "
    "\"Created\" INTEGER, \"Updated\" INTEGER, \"LastError\" VARCHAR(1024), \"Host\" VARCHAR(255), "
    "\"RunnerPID\" INTEGER, \"BlankPageTol\" INTEGER, \"SourceIdentity\" VARCHAR(128))";

} // namespace

TEST_F(DataModuleTest, UpgradeTurnsThePathsOfOlderJobsIntoBytesAndKeepsEveryJob) {
    CreateTestDatabase(dir.root());
    // Row 7 carries the hard cases: a path with letters of more than one byte, and arguments with
    // a zero byte (X'4100') that would be cut off if they were handled as a C string.
    ExecSql(dir.root(),
            QString("DROP TABLE Job; ") + olderJobTable +
                "; INSERT INTO Job (ID, Source, Destination, Program, Arguments, State, "
                "Attempts) VALUES (7, '/in/Rechnung äöü.pdf', '/out/Rechnung äöü.pdf', "
                "'/opt/Glyphon64', X'4100', 'running', 2), "
                "(8, '/in/b.pdf', '/out/b.pdf', '/opt/Glyphon64', X'', 'done', 1)");
    // The constructor does the upgrade; from here on the tests look at the file itself.
    TDM dm(dir.root(), sink);
    // The text after << is built only when the assertion fails, and then one of the lists has an
    // entry, so the index is valid.
    ASSERT_TRUE(errors.empty() && messages.empty()) << (errors.empty() ? messages[0] : errors[0]);
    const auto value = [&](const QString& sql) { return QuerySql(dir.root(), sql).toString(); };
    for (const char* column :
         {"Source", "BackupPath", "Destination", "TiffPath", "InfoPath", "Program"})
        EXPECT_TRUE(value("SELECT sql FROM sqlite_master WHERE name = 'Job'")
                        .contains(QString("\"%1\" BLOB").arg(column)))
            << column;
    // The declared type alone proves little: SQLite leaves text as text in a BLOB column, so the
    // stored values have to be converted too.
    EXPECT_EQ(value("SELECT typeof(Source) || typeof(Destination) || typeof(Program) FROM Job "
                    "WHERE ID = 7"),
              "blobblobblob");
    // The same bytes as before, now compared as bytes.
    EXPECT_EQ(value("SELECT hex(Source) FROM Job WHERE ID = 7"),
              QString(QByteArray("/in/Rechnung äöü.pdf").toHex().toUpper()));
    // Three values in one string: State "running", Attempts 2 and the arguments as hex, 4100.
    EXPECT_EQ(value("SELECT State || Attempts || hex(Arguments) FROM Job WHERE ID = 7"),
              "running24100");
    // SQLite treats a text and a blob as unequal even when their bytes agree, so a search by path
    // has to cast its text first.
    EXPECT_EQ(
        value(
            "SELECT count(*) FROM Job WHERE Source = CAST('/in/b.pdf' AS BLOB) AND State = 'done'"),
        "1");
    // The index of the sources came back, and new jobs go on counting.
    EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE name = 'JobSourceTask'"), "1");
    // The index is expected under the name JobSourceTask; one named JobSource must not exist
    // beside it.
    EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE name = 'JobSource'"), "0");
    // Rows 7 and 8 were there before, so the next ID must be 9. A rebuilt table that lost its
    // counter or renumbered its rows would show here.
    ExecSql(dir.root(), "INSERT INTO Job (State) VALUES ('running')");
    EXPECT_EQ(value("SELECT max(ID) FROM Job"), "9");
    // A second connect finds nothing left to do.
    const QString before = value("SELECT sql FROM sqlite_master WHERE name = 'Job'");
    TDM again(dir.root(), sink);
    EXPECT_EQ(value("SELECT sql FROM sqlite_master WHERE name = 'Job'"), before);
    // Rows 7 and 8 and the one inserted above.
    EXPECT_EQ(value("SELECT count(*) FROM Job"), "3");
}

TEST_F(DataModuleTest, UpgradesAnOlderTaskTableAndReadsNewColumnsAsEmpty) {
    CreateTestDatabase(dir.root());
    // Job and Runner are dropped as well, so that the upgrade has to create them and not just find
    // them.
    ExecSql(
        dir.root(),
        QString("DROP TABLE \"Task\"; DROP TABLE IF EXISTS Job; DROP TABLE IF EXISTS Runner; ") +
            olderTaskTable +
            "; INSERT INTO Task (Aktiv, Source, FileLiveTime) VALUES (1, '/in', 5)");
    TDM dm(dir.root(), sink);
    ASSERT_TRUE(errors.empty() && messages.empty()) << (errors.empty() ? messages[0] : errors[0]);
    ASSERT_TRUE(dm.TaskTable.Active());
    EXPECT_EQ(dm.TaskTableSource.AsString(), "/in");
    EXPECT_EQ(dm.TaskTableFileLiveTime.AsInteger(), 5);
    // The row was inserted before these columns existed, so they hold no value of its own; they
    // must read as false and 0 and not fail the open.
    EXPECT_FALSE(dm.TaskTableBlankPageDel.AsBoolean());
    EXPECT_EQ(dm.TaskTableBlankPageTol.AsInteger(), 0);
    EXPECT_FALSE(dm.TaskTableBackupDateDir.AsBoolean());

    // A second connect finds the columns there and changes nothing.
    QString before =
        QuerySql(dir.root(), "SELECT sql FROM sqlite_master WHERE name='Task'").toString();
    // Connecting again while already connected is allowed and reports success.
    EXPECT_TRUE(dm.ConnectDB());
    TDM again(dir.root(), sink);
    EXPECT_EQ(QuerySql(dir.root(), "SELECT sql FROM sqlite_master WHERE name='Task'").toString(),
              before);
    EXPECT_TRUE(before.contains("\"BlankPageTol\" INTEGER"));
    // The runner's tables come with the upgrade.
    EXPECT_EQ(
        QuerySql(dir.root(), "SELECT count(*) FROM sqlite_master WHERE name IN ('Job', 'Runner')")
            .toInt(),
        2);
}

TEST_F(DataModuleTest, UpgradeKeepsAColumnThatExistsAlready) {
    CreateTestDatabase(dir.root());
    // One of the new columns is there already and the others are missing. SQLite refuses to add a
    // column twice, so the upgrade must look at each column by itself; the 17 shows that the
    // existing one was not replaced.
    ExecSql(dir.root(), QString("DROP TABLE \"Task\"; ") + olderTaskTable +
                            "; ALTER TABLE Task ADD COLUMN BlankPageTol INTEGER"
                            "; INSERT INTO Task (BlankPageTol) VALUES (17)");
    TDM dm(dir.root(), sink);
    ASSERT_TRUE(dm.TaskTable.Active());
    EXPECT_EQ(dm.TaskTableBlankPageTol.AsInteger(), 17);
}

TEST_F(DataModuleTest, EmptyColumnsAndAnEmptyConfigTableReadAsFalseZeroAndEmpty) {
    CreateTestDatabase(dir.root());
    // Two kinds of emptiness: config has no row at all, while Task has a row without a given
    // value. Field access has to work in both.
    ExecSql(dir.root(), "DELETE FROM config; INSERT INTO Task DEFAULT VALUES");
    TDM dm(dir.root(), sink);
    ASSERT_TRUE(dm.ConfigTable.Active());
    EXPECT_TRUE(dm.ConfigTable.IsEmpty());
    EXPECT_EQ(dm.ConfigTableWaitForNextRun.AsInteger(), 0);
    EXPECT_FALSE(dm.ConfigTableUseExOCR.AsBoolean());
    EXPECT_EQ(dm.ConfigTableOcrAppPath.AsString(), "");
    EXPECT_FALSE(dm.TaskTableAktiv.AsBoolean());
    EXPECT_EQ(dm.TaskTableFileLiveTime.AsInteger(), 0);
    EXPECT_EQ(dm.TaskTableSource.AsString(), "");
    // AsString gives "" for a missing value as well, so IsNull is needed to tell the two apart.
    EXPECT_TRUE(dm.TaskTableSource.IsNull());
}

// SQLite by itself creates a missing file when it opens one, which would hide a wrong folder
// behind an empty database. The constructor reports the missing file to the error sink and leaves
// an unconnected object, whereas a direct ConnectDB throws.
TEST_F(DataModuleTest, NeverCreatesADatabase) {
    struct Case {
        const char* what;
        bool makeDataFolder;
    } cases[] = {{"no Data folder", false}, {"Data folder without database", true}};
    for (const auto& c : cases) {
        TempFolder folder;
        if (c.makeDataFolder)
            folder.mkdir("Data");
        // The fixture's list is shared by both cases, and the count below is per case.
        errors.clear();
        TDM dm(folder.root(), sink);
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find("existiert nicht"), std::string::npos) << errors[0];
        EXPECT_FALSE(dm.myDatabase.Connected());
        EXPECT_FALSE(dm.TaskTable.Active());
        EXPECT_FALSE(dm.ConfigTable.Active());
        EXPECT_THROW(dm.ConnectDB(), EDataSetError);
        EXPECT_FALSE(folder.exists("Data/scandor.db")) << c.what;
    }
}

TEST_F(DataModuleTest, AFailingSecondTableLeavesTheFirstOpenWithOneMessageAndAborts) {
    CreateTestDatabase(dir.root());
    TDM dm(dir.root(), sink);
    // The table goes away after the constructor has opened it, so the failure comes from
    // OpenManyDataSet opening it anew.
    ExecSql(dir.root(), "DROP TABLE \"Task\"");
    messages.clear();
    dm.ConfigTable.Close();
    // The tables are opened in the order given. The one that fails has already reported its
    // reason, so EAbort only ends the sequence; config, opened before it, stays open.
    EXPECT_THROW(dm.OpenManyDataSet({&dm.ConfigTable, &dm.TaskTable}), EAbort);
    EXPECT_TRUE(dm.ConfigTable.Active());
    EXPECT_FALSE(dm.TaskTable.Active());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("no such table"), std::string::npos) << messages[0];
    // The controls must be enabled again on the failing path too, or views of this table would
    // stay frozen.
    EXPECT_FALSE(dm.TaskTable.ControlsDisabled());
}

// A missing Task keeps config closed, while a bad config in the next test leaves Task open; both
// fit Task being opened first and the first failure ending the sequence.
TEST_F(DataModuleTest, MissingTaskTableAtCreationKeepsConfigClosedToo) {
    CreateTestDatabase(dir.root());
    ExecSql(dir.root(), "DROP TABLE \"Task\"");
    TDM dm(dir.root(), sink);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(errors.empty()); // the abort itself is silent
    EXPECT_FALSE(dm.TaskTable.Active());
    EXPECT_FALSE(dm.ConfigTable.Active());
}

TEST_F(DataModuleTest, AColumnOfAnotherKindFailsTheOpenWithItsName) {
    CreateTestDatabase(dir.root());
    // OcrAppPath is the one column with a wrong kind, INTEGER where a string is expected. The
    // message names the field object, ConfigTableOcrAppPath, and not the column.
    ExecSql(dir.root(), "DROP TABLE config; CREATE TABLE config (WaitForNextRun INTEGER, "
                        "WaitFoNextFile INTEGER, OcrAppName VARCHAR(125), OcrAppPath INTEGER, "
                        "OcrAppParam VARCHAR(256), TempDir VARCHAR(256), UseExOCR BOOLEAN)");
    TDM dm(dir.root(), sink);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0],
        "Typenkonflikt bei Feld 'ConfigTableOcrAppPath', erwartet: String, tatsächlich: Integer");
    EXPECT_TRUE(dm.TaskTable.Active());
}

TEST_F(DataModuleTest, AutoSaveDataWritesOnlyChangedEditsAndEveryInsert) {
    CreateTestDatabase(dir.root());
    ExecSql(dir.root(), "INSERT INTO Task (Source) VALUES ('/a')");
    TDM dm(dir.root(), sink);
    // Counts the rows in the database, so a row that was appended but not yet posted is missing
    // from it.
    auto count = [&] { return QuerySql(dir.root(), "SELECT count(*) FROM Task").toInt(); };

    dm.AutoSaveData(dm.TaskTable); // browse: untouched
    EXPECT_EQ(dm.TaskTable.State(), DataSetState::Browse);

    dm.TaskTable.Edit();
    dm.AutoSaveData(dm.TaskTable); // edit without change: stays in edit
    EXPECT_EQ(dm.TaskTable.State(), DataSetState::Edit);

    dm.TaskTableSource.SetAsString("/b");
    dm.AutoSaveData(dm.TaskTable);
    EXPECT_EQ(dm.TaskTable.State(), DataSetState::Browse);
    EXPECT_EQ(QuerySql(dir.root(), "SELECT Source FROM Task").toString(), "/b");

    dm.TaskTable.Append(); // a new row nobody changed is written all the same
    dm.AutoSaveData(dm.TaskTable);
    EXPECT_EQ(count(), 2);

    dm.TaskTable.Close();
    // A closed table has nothing to save, and the call must pass over it without an exception.
    EXPECT_NO_THROW(dm.AutoSaveData(dm.TaskTable));
}

TEST_F(DataModuleTest, RefreshDataReturnsToItsRowOrToTheFirstWhenTheRowIsGone) {
    CreateTestDatabase(dir.root());
    ExecSql(dir.root(), "INSERT INTO Task (Source) VALUES ('/a'); INSERT INTO Task (Source) "
                        "VALUES ('/b'); INSERT INTO Task (Source) VALUES ('/c')");
    TDM dm(dir.root(), sink);
    // Two steps from /a lead to the third row, /c.
    dm.TaskTable.Next();
    dm.TaskTable.Next();
    // The Source of the current row changes behind the module's back, so the row cannot be found
    // again by that value.
    ExecSql(dir.root(), "UPDATE Task SET Source = '/c2' WHERE Source = '/c'");
    dm.RefreshData(dm.TaskTable);
    EXPECT_EQ(dm.TaskTableSource.AsString(), "/c2");

    ExecSql(dir.root(), "DELETE FROM Task WHERE Source = '/c2'");
    dm.RefreshData(dm.TaskTable);
    EXPECT_EQ(dm.TaskTableSource.AsString(), "/a");

    // A refresh of a closed table opens it.
    dm.TaskTable.Close();
    dm.RefreshData(dm.TaskTable);
    EXPECT_TRUE(dm.TaskTable.Active());
    EXPECT_TRUE(messages.empty());
}

TEST_F(DataModuleTest, RefreshDataOnAFailingOpenReportsTwice) {
    CreateTestDatabase(dir.root());
    TDM dm(dir.root(), sink);
    dm.TaskTable.Close();
    ExecSql(dir.root(), "DROP TABLE Task");
    // The first message is the reason the open failed and the second the abort itself, unlike in
    // the constructor, where the abort stays silent.
    EXPECT_THROW(dm.RefreshData(dm.TaskTable), EAbort);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Operation abgebrochen");
}

TEST_F(DataModuleTest, ConsoleModeWritesBangLines) {
    CreateTestDatabase(dir.root());
    TDM dm(dir.root(), sink);
    // Set after the TDM is built, so only the two calls below run in console mode. An empty text
    // still writes its line with the mark.
    ConsoleMode = true;
    testing::internal::CaptureStdout();
    dm.ShowMessageEx("Tabelle fehlt");
    dm.ShowMessageEx("");
    std::string out = testing::internal::GetCapturedStdout();
    ConsoleMode = false;
    EXPECT_EQ(out, "! Tabelle fehlt\n! \n");
    EXPECT_TRUE(messages.empty());
}

TEST_F(DataModuleTest, ReadersAreNotBlockedByAWritingProgram) {
    CreateTestDatabase(dir.root());
    ExecSql(dir.root(), "INSERT INTO Task (Source) VALUES ('/a')");
    TDM reader(dir.root(), sink);
    TDM writer(dir.root(), sink);
    // The edit stays unposted until the other transaction is over.
    writer.TaskTable.Edit();
    writer.TaskTableSource.SetAsString("/b");
    // Another program holds a write transaction open while the reader
    // reopens its tables.
    QSqlDatabase db = QSqlDatabase::database(writer.myDatabase.ConnectionName());
    // The query uses the writer's own connection. BEGIN IMMEDIATE takes the write lock at once and
    // not at the first change, so the lock is held while the reader opens its tables.
    QSqlQuery hold(db);
    ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
    ASSERT_TRUE(hold.exec("UPDATE Task SET Destination = '/d'"));
    EXPECT_NO_THROW(reader.OpenManyDataSet({&reader.ConfigTable, &reader.TaskTable}));
    // The reader sees the last committed state, not the pending update.
    EXPECT_EQ(reader.TaskTableSource.AsString(), "/a");
    ASSERT_TRUE(hold.exec("COMMIT"));
    hold.finish();
    // Destination was changed to /d after this edit began. The check for /d below shows that
    // posting the new Source does not put the old Destination back.
    writer.TaskTable.Post();
    reader.OpenData(reader.TaskTable);
    EXPECT_EQ(reader.TaskTableSource.AsString(), "/b");
    EXPECT_EQ(reader.TaskTableDestination.AsString(), "/d");
    EXPECT_TRUE(messages.empty());
}

// The ini names the server verbatim, whatever characters its URL holds (a
// comma in a password made an ini reader take it for a list, and the
// programs then quietly used the local SQLite file of another database).
TEST(DatabaseIni, TheUrlIsReadBackAsItWasWritten) {
    TempFolder dir;
    const QString data = QString::fromStdString(dir.mkdir("Data"));
    for (const QString& url :
         {QString("postgresql://db.example/scandor?user=a&password=x,y"),
          QString("postgresql:///s?host=/run/pg&password=%22q;#%5C%5C=,%22%20"),
          QString("postgresql://u:p%2Cw@h:5433/d")}) {
        SCOPED_TRACE(url.toStdString());
        WriteDatabaseIni(data, url);
        EXPECT_EQ(ReadDatabaseUrl(data), url);
    }
    EXPECT_THROW(WriteDatabaseIni(data, "postgresql://h/d\nurl=other"), std::runtime_error);
    // Written by hand: quotes, comments, another section, spaces.
    struct Case {
        const char* text;
        std::optional<QString> url;
    };
    for (const Case& c :
         {Case{"; site database\n[other]\nurl=no\n[database]\n url = \"postgresql://h/d,e\" \n",
               QString("postgresql://h/d,e")},
          Case{"[database]\r\nurl=postgresql://h/d\r\n", QString("postgresql://h/d")},
          Case{"[other]\nurl=postgresql://h/d\n", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        dir.write("Data/scandor.ini", c.text);
        EXPECT_EQ(ReadDatabaseUrl(data), c.url);
    }
}

// A url line that names no server it can reach stops the program with the
// file and the line, never the local SQLite file in the server's place.
TEST(DatabaseIni, AUrlThatIsEmptyOrNoServerIsAnErrorNamingTheLine) {
    TempFolder dir;
    const QString data = QString::fromStdString(dir.mkdir("Data"));
    CreateTestDatabase(dir.root());
    struct Case {
        const char* text;
        const char* reason;
    };
    for (const Case& c : {Case{"[database]\n\nurl=\n", "line 3: the database url is empty"},
                          Case{"# site\n[database]\nurl=mysql://h/d\n", "line 3: "},
                          Case{"[database]\nurl=postgresql://h:99999999/d\n", "line 2: "},
                          Case{"[database]\nurl=\"\"\n", "line 2: the database url is empty"}}) {
        SCOPED_TRACE(c.text);
        dir.write("Data/scandor.ini", c.text);
        try {
            ReadDatabaseUrl(data);
            ADD_FAILURE() << "read without an error";
        } catch (const EDataSetError& e) {
            EXPECT_NE(std::string(e.what()).find(dir.path("Data/scandor.ini") + ", " + c.reason),
                      std::string::npos)
                << e.what();
        }
        // Every program stops there: the data module connects to nothing.
        std::vector<std::string> errors;
        TDM dm(dir.root(), TMessageSink{[](const std::string&) {},
                                        [&](const std::string& e) { errors.push_back(e); }});
        EXPECT_FALSE(dm.myDatabase.Connected());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(", line "), std::string::npos) << errors[0];
    }
}

// The ini keeps the URL without its password, and the installation's
// password file gives that password to exactly the URL's server, database
// and user, as libpq looks them up.
TEST(DatabaseIni, ThePasswordGoesFromTheUrlIntoOneLineOfThePasswordFile) {
    struct Case {
        QString url;
        QString stored;
        std::string line;
    };
    for (const Case& c : {
             Case{"postgresql://scandor:s%3Ac%5Cr@db.example:5433/site",
                  "postgresql://scandor@db.example:5433/site",
                  "db.example:5433:site:scandor:s\\:c\\\\r\n"},
             Case{"postgresql:///site?host=/srv/pg&user=u&password=pw&sslmode=disable",
                  "postgresql:///site?host=/srv/pg&user=u&sslmode=disable",
                  "/srv/pg:*:site:u:pw\n"},
             Case{"postgresql://u:pw@/site?host=/var/run/postgresql",
                  "postgresql://u@/site?host=/var/run/postgresql",
                  "/var/run/postgresql:*:site:u:pw\nlocalhost:*:site:u:pw\n"},
             Case{"postgresql://u:pw@/", "postgresql://u@/", "localhost:*:*:u:pw\n"},
         }) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(UrlWithoutPassword(c.url), c.stored);
        std::string error;
        const auto parts = ParseDatabaseUrl(c.url, error);
        ASSERT_TRUE(parts) << error;
        EXPECT_EQ(PasswordFileLine(*parts, parts->password), c.line);
    }
}
