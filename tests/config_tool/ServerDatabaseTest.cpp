// The window on a PostgreSQL database named in Data/scandor.ini, on a real
// server: tasks are added, changed and deleted there, and the settings row
// (a table without a key of its own) is stored at every closing.
#include "ConfigToolFixture.h"

#include "CreateDatabase.h"
#include "DBButtonEdit.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "PostgresServer.h"
#include "SettingsPage.h"
#include "TaskPanel.h"

#include <QAction>
#include <QTabWidget>

namespace {

// Runs the tool's window on a PostgreSQL database that the shared server creates for each test,
// and checks the outcome by SQL sent through the same folder. SetUp seeds three tasks but opens no
// window, so each test calls openTool itself. Edits typed into the task panel or the settings page
// are stored by moving in the grid, by a command or by closing. An answer to an expected question
// must be queued before the step that raises it.
class ServerDatabaseTool : public ConfigToolFixture {
  protected:
    void SetUp() override {
        ConfigToolFixture::SetUp();
        PostgresServer& server = SharedPostgresServer();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so without a server the
        // report shows the server's problem instead of a string of SQL errors.
        ASSERT_TRUE(server.running()) << server.problem();
        CreateServerDatabase(QString::fromStdString(dir.root()), server.createDatabase(),
                             std::nullopt);
        // The keys are left to the server; the tests rely on /t1, /t2 and /t3 getting 1, 2 and 3.
        // Names are quoted because PostgreSQL folds unquoted ones to lower case.
        for (const char* source : {"/t1", "/t2", "/t3"})
            ExecSql(dir.root(),
                    QString("INSERT INTO \"Task\" (\"Aktiv\", \"Source\") VALUES (TRUE, '%1')")
                        .arg(source));
    }
    void closeAndOpenAgain() {
        ASSERT_TRUE(window->close());
        window.reset();
        DM = nullptr;
        dm.reset();
        openTool();
    }
};

} // namespace

TEST_F(ServerDatabaseTool, TasksAreAddedChangedAndDeletedOnTheServer) {
    openTool();
    EXPECT_EQ(DM->TaskTable.RecordCount(), 3);
    // Still pending when acAdd runs: the next check shows that adding a task first stores the edit
    // on task 1.
    typeInto(panel().SourceEdit, "/typed");
    window->acAdd->trigger();
    EXPECT_EQ(sql("SELECT \"Source\" FROM \"Task\" WHERE \"ID\" = 1").toString(), "/typed");
    EXPECT_EQ(sql("SELECT count(*) FROM \"Task\"").toInt(), 4);
    EXPECT_EQ(DM->TaskTableID.AsInteger(),
              4); // the new task is current, with the key the server gave
    EXPECT_FALSE(sql("SELECT \"Aktiv\" FROM \"Task\" WHERE \"ID\" = 4").toBool());

    // Two steps up from the new task: 4 to 3, then 3 to 2.
    key(window->DBCtrlGrid, Qt::Key_Up);
    key(window->DBCtrlGrid, Qt::Key_Up);
    ASSERT_EQ(panel().SourceEdit->text(), "/t2");
    dialogs.yesNoAnswers = {true};
    window->acDelete->trigger();
    EXPECT_EQ(sql("SELECT count(*) FROM \"Task\" WHERE \"Source\" = '/t2'").toInt(), 0);
    EXPECT_EQ(sql("SELECT count(*) FROM \"Task\"").toInt(), 3);
    // The task that followed the deleted one becomes current; 1, 3 and 4 remain.
    EXPECT_EQ(panel().SourceEdit->text(), "/t3");
}

TEST_F(ServerDatabaseTool, TheSettingsRowIsStoredAtEveryClosing) {
    // Two rounds: 77 is stored by the closing inside closeAndOpenAgain, 78 by the one after the
    // loop, on a row that was already rewritten once.
    for (const char* value : {"77", "78"}) {
        if (!window)
            openTool();
        else
            closeAndOpenAgain();
        window->cxPageControl->setCurrentIndex(1);
        typeInto(settings().cxDBSpinEdit2, value);
        leave(settings().cxDBSpinEdit2);
        window->cxPageControl->setCurrentIndex(0);
    }
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT \"WaitForNextRun\" FROM \"config\"").toInt(), 78);
    EXPECT_EQ(sql("SELECT count(*) FROM \"config\"").toInt(), 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ServerDatabaseTool, AChangeOrDeletionOnTheServerMeanwhileIsPutToTheUserBeforeStoring) {
    openTool();
    typeInto(panel().SourceEdit, "/mine");
    leave(panel().SourceEdit);
    // The other writer touches a column the user did not edit, and the conflict is still noticed.
    ExecSql(dir.root(), "UPDATE \"Task\" SET \"Destination\" = '/elsewhere' WHERE \"ID\" = 1");
    dialogs.conflictAnswers = {TDialogs::StoreConflict::Overwrite};
    key(window->DBCtrlGrid, Qt::Key_Down);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::ReloadOrOverwrite);
    EXPECT_EQ(sql("SELECT \"Source\" FROM \"Task\" WHERE \"ID\" = 1").toString(), "/mine");
    // Overwrite writes back the whole task as the tool held it: Destination was NULL when read, so
    // '/elsewhere' is gone.
    EXPECT_TRUE(sql("SELECT \"Destination\" FROM \"Task\" WHERE \"ID\" = 1").isNull());

    ASSERT_EQ(DM->TaskTableID.AsInteger(), 2);
    typeInto(panel().SourceEdit, "/mine too");
    leave(panel().SourceEdit);
    ExecSql(dir.root(), "DELETE FROM \"Task\" WHERE \"ID\" = 2");
    key(window->DBCtrlGrid, Qt::Key_Down);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    // With the row deleted there is nothing to reload or overwrite, so a plain warning comes and
    // no queued answer is used.
    EXPECT_EQ(dialogs.shown[1].kind, ShownBox::Warning);
    EXPECT_EQ(window->DBCtrlGrid->PanelCount(), 2);
    EXPECT_TRUE(window->close());
    // The edit of the deleted task is no longer pending, so closing raises no third box.
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

TEST_F(ServerDatabaseTool, SettingsChangedOnTheServerMeanwhileArePutToTheUserAndCanBeOverwritten) {
    // The row has no key: written anew elsewhere, it has moved, and is
    // still the one that counts.
    openTool();
    window->cxPageControl->setCurrentIndex(1);
    typeInto(settings().cxDBSpinEdit2, "77");
    leave(settings().cxDBSpinEdit2);
    ExecSql(dir.root(), "UPDATE \"config\" SET \"WaitForNextRun\" = 55");
    dialogs.conflictAnswers = {TDialogs::StoreConflict::Overwrite};
    EXPECT_TRUE(window->close());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::ReloadOrOverwrite);
    // The user's 77 replaces the 55 written meanwhile, in the same single row.
    EXPECT_EQ(sql("SELECT \"WaitForNextRun\" FROM \"config\"").toInt(), 77);
    EXPECT_EQ(sql("SELECT count(*) FROM \"config\"").toInt(), 1);
}
