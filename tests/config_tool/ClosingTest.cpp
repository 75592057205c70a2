// Closing: the settings are stored only then; every way of closing runs the
// same steps and hands over what is still typed in an editor; a failing
// save keeps the window open.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "DBTextEdit.h"
#include "SettingsPage.h"
#include "TaskPanel.h"
#include "ToolApplication.h"

#include <QAction>
#include <QTabWidget>
#include <QTest>

namespace {

// Adds the start most closing tests share: two tasks, the window open and its second page in
// front, plus a reader for single columns of the settings row.
class Closing : public ConfigToolFixture {
  protected:
    void openOnKonfiguration() {
        addTask(true, "/t1");
        addTask(true, "/t2");
        openTool();
        window->cxPageControl->setCurrentIndex(1);
    }
    // Reads the database itself and not the window's table, so a value still pending in the window
    // does not show up here.
    QVariant config(const char* column) const {
        return sql(QString("SELECT %1 FROM config").arg(column));
    }
};

} // namespace

// Walks through the actions that do store a task, moving and adding, to show that the settings row
// stays pending through them.
TEST_F(Closing, AChangeOnKonfigurationIsStoredNeitherBySwitchingPagesNorByMovingOnlyAtClosing) {
    openOnKonfiguration();
    typeInto(settings().cxDBSpinEdit2, "77");
    leave(settings().cxDBSpinEdit2);
    EXPECT_EQ(DM->ConfigTable.State(), DataSetState::Edit);
    window->cxPageControl->setCurrentIndex(0);
    key(window->DBCtrlGrid, Qt::Key_Down);
    key(window->DBCtrlGrid, Qt::Key_Up);
    window->acAdd->trigger();
    // The stored 10 is the value from before; the typed 77 waits in the table, which is why its
    // state is still Edit.
    EXPECT_EQ(config("WaitForNextRun").toInt(), 10);
    EXPECT_EQ(DM->ConfigTable.State(), DataSetState::Edit);
    ASSERT_TRUE(window->close());
    EXPECT_EQ(config("WaitForNextRun").toInt(), 77);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Closing, ClosingFromKonfigurationWithTheEditorStillFocusedStoresTheTypedText) {
    openOnKonfiguration();
    typeInto(settings().cxDBTextEdit3, "-i {Source} -o {Destination}");
    ASSERT_TRUE(settings().cxDBTextEdit3->hasFocus());
    // Makes sure of the test's premise: if the text were already in the field, the test would not
    // show that closing fetches it from the focused editor.
    ASSERT_EQ(DM->ConfigTableOcrAppParam.AsString(), ""); // only in the editor so far
    ASSERT_TRUE(window->close());
    // Closing brings the first page to the front, whichever page was open.
    EXPECT_EQ(window->cxPageControl->currentIndex(), 0);
    EXPECT_EQ(config("OcrAppParam").toString(), "-i {Source} -o {Destination}");
    EXPECT_FALSE(DM->myDatabase.Connected());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Closing, TheFirstChangeOnAnEmptyConfigTableCreatesItsRowStoredAtClosing) {
    // Has to run before the window opens, so that the window reads a table without a row.
    ExecSql(dir.root(), "DELETE FROM config");
    openOnKonfiguration();
    EXPECT_FALSE(settings().cxDBCheckBox6->isChecked());
    QTest::mouseClick(settings().cxDBCheckBox6, Qt::LeftButton);
    // The click starts a new record in place of an edit, and the row count of 0 below shows that
    // it exists only in the window until closing.
    EXPECT_EQ(DM->ConfigTable.State(), DataSetState::Insert);
    typeInto(settings().cxDBTextEdit1, "ocr.sh");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM config").toInt(), 0);
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT COUNT(*) FROM config").toInt(), 1);
    EXPECT_EQ(config("UseExOCR").toInt(), 1);
    EXPECT_EQ(config("OcrAppName").toString(), "ocr.sh");
    // Fields nobody touched are stored as NULL, not as 0 or an empty text.
    EXPECT_TRUE(config("WaitForNextRun").isNull());
    EXPECT_TRUE(config("TempDir").isNull());
}

// The counterpart to the test above: showing the page on an empty table must not start a record by
// itself.
TEST_F(Closing, AnEmptyConfigTableWithoutAChangeGetsNoRow) {
    ExecSql(dir.root(), "DELETE FROM config");
    openOnKonfiguration();
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT COUNT(*) FROM config").toInt(), 0);
}

// `close` performs one way of closing and tells whether it succeeded; `windowGoes` says whether
// the window is hidden afterwards, which is not the same for a session end.
struct CloseWay {
    const char* name;
    std::function<bool(TMainFm&)> close; // true when the window went
    bool windowGoes;
};

class EveryWayOfClosing : public Closing, public ::testing::WithParamInterface<CloseWay> {};

// Prepares values at different stages, 12 already in its field and 4 still in the editor, so a way
// of closing that skips the hand-over loses one of them.
TEST_P(EveryWayOfClosing, SavesBothRecordsWithTheirTypedValuesAndClosesTheDatabaseAskingNothing) {
    openOnKonfiguration();
    window->cxPageControl->setCurrentIndex(0);
    typeInto(panel().cxDBSpinEdit1, "12"); // left: in the field
    leave(panel().cxDBSpinEdit1);
    typeInto(panel().SourceEdit, "/typed"); // still in the editor
    window->cxPageControl->setCurrentIndex(1);
    typeInto(settings().cxDBSpinEdit3, "4"); // still in the editor

    EXPECT_TRUE(GetParam().close(*window));
    EXPECT_EQ(window->isVisible(), !GetParam().windowGoes);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(DM->myDatabase.Connected());
    EXPECT_FALSE(DM->TaskTable.Active());
    EXPECT_FALSE(DM->ConfigTable.Active());
    // These reads go through the folder and not through the window's data module, so they work
    // although its database is closed by now.
    EXPECT_EQ(sql("SELECT Source FROM Task WHERE ID = 1").toString(), "/typed");
    EXPECT_EQ(sql("SELECT FileLiveTime FROM Task WHERE ID = 1").toInt(), 12);
    EXPECT_EQ(config("WaitFoNextFile").toInt(), 4);
    EXPECT_EQ(window->cxPageControl->currentIndex(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EveryWayOfClosing,
    ::testing::Values(CloseWay{"CloseButton", [](TMainFm& w) { return w.close(); }, true},
                      CloseWay{"AcClose",
                               [](TMainFm& w) {
                                   // Triggering an action returns nothing, so the window's
                                   // visibility stands in for the result.
                                   w.acClose->trigger();
                                   return !w.isVisible();
                               },
                               true},
                      CloseWay{"SessionEnd", [](TMainFm& w) { return w.CommitData(); }, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// `table` is the one whose updates are refused; `taskStored` tells whether the task was already
// saved when closing reached that refusal.
struct FailingSave {
    const char* name;
    const char* table;
    bool taskStored; // saved before the failing step
};

class FailingSaveAtClosing : public Closing, public ::testing::WithParamInterface<FailingSave> {};

TEST_P(FailingSaveAtClosing, ShowsTheErrorKeepsTheWindowOpenOnTasksAndSavesOnTheNextTry) {
    openOnKonfiguration();
    window->cxPageControl->setCurrentIndex(0);
    typeInto(panel().SourceEdit, "/typed");
    window->cxPageControl->setCurrentIndex(1);
    typeInto(settings().cxDBTextEdit1, "ocr.sh");
    // Injected only now, with both changes pending, so that the first refused update is the one
    // made by closing.
    injectFault(GetParam().table, "UPDATE", "Datensatz gesperrt");

    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Error);
    EXPECT_EQ(dialogs.shown[0].title, ApplicationTitle);
    EXPECT_EQ(dialogs.shown[0].text, "Datensatz gesperrt");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->cxPageControl->currentIndex(), 0);
    EXPECT_TRUE(DM->myDatabase.Connected());
    // Shows the order of the steps, task before settings. A fault on Task leaves /t1 stored; a
    // fault on config comes after the task was saved, so /typed is already there.
    EXPECT_EQ(sql("SELECT Source FROM Task WHERE ID = 1").toString(),
              GetParam().taskStored ? "/typed" : "/t1");
    EXPECT_EQ(config("OcrAppName").toString(), ""); // the later step stays unsaved
    EXPECT_EQ(DM->ConfigTable.State(), DataSetState::Edit);
    EXPECT_EQ(panel().SourceEdit->text(), "/typed");

    // With the trigger gone the same pending values must go through without being typed again. The
    // box count stays at 1, so the second close shows no further error.
    dropAllFaults();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(sql("SELECT Source FROM Task WHERE ID = 1").toString(), "/typed");
    EXPECT_EQ(config("OcrAppName").toString(), "ocr.sh");
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingSaveAtClosing,
                         ::testing::Values(FailingSave{"TaskSave", "Task", false},
                                           FailingSave{"SettingsSave", "config", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });
