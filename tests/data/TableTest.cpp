/*
 * Runs the table layer behind TDM against a real database in a temporary folder. Rows are seeded
 * by plain SQL, TDM is then built on that folder with a message sink, and a table is driven
 * through edits, moves, deletes and bookmarks. Results are checked from both sides: through the
 * field objects, which show what the table holds, and through QuerySql, which shows what was
 * stored. Seeding comes before the TDM, because the tests go on without opening the tables
 * themselves.
 */
#include "shared/data/Data.h"

#include "TempFolder.h"
#include "TestDatabase.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

class TableTest : public ::testing::Test {
  protected:
    // The database has to exist before a test body builds its TDM on the same folder.
    void SetUp() override {
        ConsoleMode = false;
        CreateTestDatabase(dir.root());
    }
    // Counts stored rows by a query of its own, so an unsaved record that RecordCount() includes
    // does not appear here.
    int rows() { return QuerySql(dir.root(), "SELECT count(*) FROM Task").toInt(); }
    // Outlives the TDM of a test, which is local to the test body and so is destroyed before the
    // fixture's members.
    TempFolder dir;
    std::vector<std::string> messages;
    // Captures this fixture, so it must not be called once the fixture is gone.
    const TMessageSink sink{[this](const std::string& m) { messages.push_back(m); }, {}};
};

} // namespace

TEST_F(TableTest, AppendAndPostStoreANewLastRowWithItsId) {
    ExecSql(dir.root(),
            "INSERT INTO Task (Source) VALUES ('/a'); INSERT INTO Task (Source) VALUES ('/b')");
    TDM dm(dir.root(), sink);
    dm.TaskTable.Append();
    EXPECT_EQ(dm.TaskTable.State(), DataSetState::Insert);
    // The unsaved record counts already: two stored rows and the new one.
    EXPECT_EQ(dm.TaskTable.RecordCount(), 3);
    dm.TaskTableAktiv.SetAsBoolean(true);
    dm.TaskTable.Post();
    EXPECT_EQ(dm.TaskTable.State(), DataSetState::Browse);
    // RecNo counts from 0, so 2 is the third and last row.
    EXPECT_EQ(dm.TaskTable.RecNo(), 2);
    // The seeded rows took IDs 1 and 2; the field shows the new ID after Post without a reopen.
    EXPECT_EQ(dm.TaskTableID.AsInteger(), 3);
    EXPECT_TRUE(dm.TaskTableAktiv.AsBoolean());
    EXPECT_EQ(QuerySql(dir.root(), "SELECT Aktiv FROM Task WHERE ID = 3").toInt(), 1);
    // A field never set is stored as NULL, not as an empty string.
    EXPECT_TRUE(QuerySql(dir.root(), "SELECT Source FROM Task WHERE ID = 3").isNull());
}

TEST_F(TableTest, MovingSavesAChangedRecordAndDropsAnUnchangedOne) {
    ExecSql(dir.root(),
            "INSERT INTO Task (Source) VALUES ('/a'); INSERT INTO Task (Source) VALUES ('/b')");
    TDM dm(dir.root(), sink);
    dm.TaskTable.Edit();
    dm.TaskTableSource.SetAsString("/a2");
    // No Post is called: leaving a changed record is what saves it.
    dm.TaskTable.Next();
    EXPECT_EQ(QuerySql(dir.root(), "SELECT Source FROM Task WHERE ID = 1").toString(), "/a2");
    EXPECT_EQ(dm.TaskTableSource.AsString(), "/b");

    dm.TaskTable.Append(); // an untouched new record vanishes on a move
    dm.TaskTable.First();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(dm.TaskTable.RecordCount(), 2);
}

TEST_F(TableTest, CancelRestoresTheStoredValuesAndTheFormerRow) {
    ExecSql(dir.root(),
            "INSERT INTO Task (Source) VALUES ('/a'); INSERT INTO Task (Source) VALUES ('/b')");
    TDM dm(dir.root(), sink);
    // Starts from the second row, so that the last checks can tell a return to the former row from
    // a jump to the first.
    dm.TaskTable.Next();
    dm.TaskTable.Edit();
    dm.TaskTableSource.SetAsString("/typed");
    dm.TaskTable.Cancel();
    EXPECT_EQ(dm.TaskTableSource.AsString(), "/b");
    dm.TaskTable.Append();
    dm.TaskTable.Cancel();
    EXPECT_EQ(dm.TaskTable.RecNo(), 1);
    EXPECT_EQ(dm.TaskTable.RecordCount(), 2);
}

TEST_F(TableTest, DeleteRemovesAtOnceDiscardsANewRecordAndRefusesAnEmptyTable) {
    ExecSql(dir.root(),
            "INSERT INTO Task (Source) VALUES ('/a'); INSERT INTO Task (Source) VALUES ('/b')");
    TDM dm(dir.root(), sink);
    dm.TaskTable.Append();
    dm.TaskTable.Delete(); // only the unsaved record goes
    EXPECT_EQ(rows(), 2);
    dm.TaskTable.First();
    dm.TaskTable.Edit();
    // A pending change neither blocks the delete nor survives it; the row goes and the next one,
    // "/b", becomes current.
    dm.TaskTableSource.SetAsString("/pending");
    dm.TaskTable.Delete();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(dm.TaskTableSource.AsString(), "/b");
    dm.TaskTable.Delete();
    EXPECT_EQ(rows(), 0);
    try {
        dm.TaskTable.Delete();
        FAIL() << "deleting from an empty table must fail";
    } catch (const EDataSetError& e) {
        EXPECT_STREQ(e.what(), "Operation bei leerer Datenmenge nicht ausführbar");
    }
}

TEST_F(TableTest, EditOnAnEmptyTableStartsANewRecord) {
    // Makes sure that no configuration row is left, so that Edit has nothing to edit.
    ExecSql(dir.root(), "DELETE FROM config");
    TDM dm(dir.root(), sink);
    dm.ConfigTable.Edit();
    EXPECT_EQ(dm.ConfigTable.State(), DataSetState::Insert);
    dm.ConfigTableWaitForNextRun.SetAsInteger(7);
    // Stores the pending record without an explicit Post.
    dm.AutoSaveData(dm.ConfigTable);
    EXPECT_EQ(QuerySql(dir.root(), "SELECT WaitForNextRun FROM config").toInt(), 7);
}

TEST_F(TableTest, WritingOutsideEditStateIsRefused) {
    ExecSql(dir.root(), "INSERT INTO Task (Source) VALUES ('/a')");
    TDM dm(dir.root(), sink);
    EXPECT_THROW(dm.TaskTableSource.SetAsString("/x"), EDataSetError);
    EXPECT_EQ(dm.TaskTableSource.AsString(), "/a");
}

TEST_F(TableTest, StringsAreCutToTheColumnSizeInCharacters) {
    TDM dm(dir.root(), sink);
    dm.TaskTable.Append();
    // Each of these letters takes two bytes in UTF-8, so a limit counted in bytes would keep 256
    // of them and not 512.
    QString umlauts(600, QChar(u'ä'));
    dm.TaskTableSource.SetAsString(umlauts);
    // 511 letters and a character outside the BMP on the boundary.
    QString emoji = QString(511, 'a') + QString::fromUtf8("\xF0\x9F\x93\x84") + "tail";
    dm.TaskTableBackup.SetAsString(emoji);
    dm.TaskTable.Post();
    EXPECT_EQ(dm.TaskTableSource.AsString(), QString(512, QChar(u'ä')));
    // The result is 512 characters but 513 UTF-16 units; a cut by QString units would have split
    // the surrogate pair.
    EXPECT_EQ(dm.TaskTableBackup.AsString(),
              QString(511, 'a') + QString::fromUtf8("\xF0\x9F\x93\x84"));
    dm.ConfigTable.Edit();
    dm.ConfigTableOcrAppName.SetAsString(QString(200, 'n'));
    EXPECT_EQ(dm.ConfigTableOcrAppName.AsString().size(), 125);
}

TEST_F(TableTest, ControlsHearOfChangesOnceAfterTheyAreEnabledAgain) {
    ExecSql(dir.root(),
            "INSERT INTO Task (Source) VALUES ('/a'); INSERT INTO Task (Source) VALUES ('/b')");
    TDM dm(dir.root(), sink);
    int changes = 0;
    QObject::connect(&dm.TaskTable, &TTable::dataSetChanged, [&] { ++changes; });
    dm.TaskTable.DisableControls();
    dm.TaskTable.Next();
    // Back on the starting row, yet one notification is still due on enabling: it reports that
    // something moved, not where to.
    dm.TaskTable.First();
    EXPECT_EQ(changes, 0);
    dm.TaskTable.EnableControls();
    EXPECT_EQ(changes, 1);
    dm.TaskTable.Next();
    EXPECT_EQ(changes, 2);
}

TEST_F(TableTest, BookmarksFindTheirRowAfterAReopen) {
    ExecSql(dir.root(),
            "INSERT INTO Task (Source) VALUES ('/a'); INSERT INTO Task (Source) VALUES ('/b')");
    TDM dm(dir.root(), sink);
    dm.TaskTable.Last();
    auto mark = dm.TaskTable.GetBookmark();
    // Opening again puts the table on its first row, so only the bookmark can lead back to "/b".
    dm.OpenData(dm.TaskTable);
    EXPECT_EQ(dm.TaskTable.RecNo(), 0);
    ASSERT_TRUE(dm.TaskTable.BookmarkValid(mark));
    dm.TaskTable.GotoBookmark(mark);
    EXPECT_EQ(dm.TaskTableSource.AsString(), "/b");
    ExecSql(dir.root(), "DELETE FROM Task WHERE Source = '/b'");
    dm.OpenData(dm.TaskTable);
    EXPECT_FALSE(dm.TaskTable.BookmarkValid(mark));
}

// The layer's own refusals reach the user as they are, so they speak the
// tool's language, in the words of "Operation bei leerer Datenmenge ...".
TEST_F(TableTest, RefusalsOfTheDataSetLayerAreGerman) {
    ExecSql(dir.root(),
            "INSERT INTO Task (Source) VALUES ('/a'); INSERT INTO Task (Source) VALUES ('/b')");
    TDM dm(dir.root(), sink);
    // The cases share one TDM and run in order, each starting from the state the one before left;
    // they cannot be reordered or run singly.
    struct Case {
        const char* what;
        std::function<void()> step;
        const char* message;
    };
    const char* closed = "TaskTable: Operation bei geschlossener Datenmenge nicht ausführbar";
    Case cases[] = {
        {"Edit on a closed table",
         [&] {
             dm.TaskTable.Close();
             dm.TaskTable.Edit();
         },
         closed},
        {"Next on a closed table", [&] { dm.TaskTable.Next(); }, closed},
        {"Delete on a closed table", [&] { dm.TaskTable.Delete(); }, closed},
        {"a value set while browsing",
         [&] {
             // Ends the closed state that the first three cases depend on.
             dm.TaskTable.Open();
             dm.TaskTableSource.SetAsString("/x");
         },
         "TaskTable: Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus"},
        {"a bookmark of a row deleted meanwhile",
         [&] {
             dm.TaskTable.Next();
             TTable::Bookmark second = dm.TaskTable.GetBookmark();
             ExecSql(dir.root(), "DELETE FROM Task WHERE Source = '/b'");
             // Reads the rows again, so the bookmark now refers to a row the table no longer has.
             dm.RefreshData(dm.TaskTable);
             dm.TaskTable.GotoBookmark(second);
         },
         "TaskTable: Datensatz nicht gefunden"},
        {"saving a row another program deleted",
         [&] {
             dm.TaskTable.First();
             dm.TaskTable.Edit();
             dm.TaskTableSource.SetAsString("/mine");
             // Deletes behind the table's back while the edit is pending, so Post finds no row to
             // update.
             ExecSql(dir.root(), "DELETE FROM Task");
             dm.TaskTable.Post();
         },
         "Der Datensatz wurde von einem anderen Benutzer gelöscht"},
    };
    for (const Case& c : cases) {
        try {
            c.step();
            // Unlike FAIL(), this does not leave the test, so the later cases still run.
            ADD_FAILURE() << c.what << " must fail";
        } catch (const EDataSetError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    // The refusals travel as exceptions alone; none went to the message sink.
    EXPECT_TRUE(messages.empty());
}
