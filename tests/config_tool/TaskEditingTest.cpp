// Adding and deleting tasks, the folder pickers and the blank-page default,
// each with the boxes answered by the test, and the failures of the engine.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "TaskPanel.h"
#include "ToolApplication.h"

#include <QAction>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

namespace {

// Compared as a whole with the text of the error box, so a change of wording in the engine shows
// up in the delete test on an empty table.
const QString EmptyTableText = "Operation bei leerer Datenmenge nicht ausführbar";
const QString BlankPageWarning =
    "Warnung! Es können vereinzelt auch bedruckte Seiten gelöscht werden.";

} // namespace

// --- acAdd ---

TEST_F(ConfigToolFixture, AddStoresTheTypedChangeFirstThenANewInactiveTaskLastAndCurrent) {
    addTask(true, "/t1");
    addTask(false, "/t2");
    openTool();
    typeInto(panel().SourceEdit, "/typed"); // still in the edit, not in the field
    // The trigger comes while the edit of task 1 still holds unsaved text. That text has to reach
    // the field and be stored before the new record takes over the panel; otherwise it would be
    // lost or land in the new task.
    window->acAdd->trigger();

    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(sql("SELECT Source FROM Task WHERE ID = 1").toString(), "/typed");
    EXPECT_EQ(storedTasks(), 3);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
    // RecNo counts from 0, so 2 is the third record: two tasks were there and the new one stands
    // behind them. The panel rectangle checked below uses the same index.
    EXPECT_EQ(DM->TaskTable.RecNo(), 2);
    EXPECT_EQ(DM->TaskTableID.AsInteger(), 3);
    // Switched off until its folders are given: the runner would only
    // report a task without them.
    EXPECT_FALSE(panel().cxDBCheckBox1->isChecked());
    EXPECT_EQ(panel().SourceEdit->text(), "");
    EXPECT_EQ(window->DBCtrlGrid->PanelCount(), 3);
    EXPECT_EQ(panel().geometry(), window->DBCtrlGrid->PanelRect(2));
    EXPECT_EQ(window->StatusLine->currentMessage(),
              "Task 3 ist angelegt und wird aktiv, sobald Quell, Ziel und Backup Verzeichnis "
              "angegeben sind.");
    // Stored with Aktiv alone; every other field without a value.
    EXPECT_EQ(sql("SELECT Aktiv FROM Task WHERE ID = 3").toInt(), 0);
    // The count is 1 only if row 3 exists and all eight columns are NULL. An empty string or a 0
    // written by the add would fail a condition and give 0, although the panel would look much the
    // same.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Task WHERE ID = 3 AND Source IS NULL AND Destination IS "
                  "NULL AND Backup IS NULL AND Description IS NULL AND Rekursiv IS NULL AND "
                  "PDFA1 IS NULL AND FileLiveTime IS NULL AND BlankPageTol IS NULL")
                  .toInt(),
              1);
}

TEST_F(ConfigToolFixture, AddOnAnEmptyTableAndAgainAndAgainGivesOneStoredTaskEach) {
    openTool();
    // Each pass checks the database at once: after the first add there is 1 row and RecNo is 0,
    // after the fourth there are 4 rows and RecNo is 3. An add that only opened a new record and
    // left its saving to the next one would fail in the first pass.
    for (int i = 1; i <= 4; ++i) {
        window->acAdd->trigger();
        EXPECT_EQ(storedTasks(), i);
        EXPECT_EQ(DM->TaskTable.RecNo(), i - 1);
    }
    EXPECT_EQ(window->DBCtrlGrid->TopRow(), 1); // the last panel is in view
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ConfigToolFixture, AddWhoseSettlingFailsAddsNothingAndKeepsTheChangePending) {
    addTask(true, "/t1");
    openTool();
    // The fault hits UPDATE, not INSERT. The add therefore fails while it stores the typed change
    // to the existing task, before a new record is begun, and that is why the row count stays at
    // 1.
    injectFault("Task", "UPDATE", "Sperre auf Task");
    typeInto(panel().SourceEdit, "/typed");
    window->acAdd->trigger();
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].text, "Sperre auf Task");
    EXPECT_EQ(dialogs.errors()[0].title, ApplicationTitle);
    EXPECT_EQ(storedTasks(), 1);
    // Edit, neither Browse nor Insert: the refused save leaves the record open with the typed text
    // already moved into its field, so nothing the user entered is lost and a later save can try
    // again.
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    EXPECT_EQ(DM->TaskTableSource.AsString(), "/typed");
    EXPECT_EQ(panel().SourceEdit->text(), "/typed");
}

TEST_F(ConfigToolFixture, AddWhoseSaveFailsLeavesTheNewTaskOnScreenUnsavedUntilEsc) {
    addTask(true, "/t1");
    openTool();
    // Nothing was typed, so there is no change to store first. The add gets as far as the new
    // record and fails only when that record is inserted.
    injectFault("Task", "INSERT", "Kein Platz");
    window->acAdd->trigger();
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].text, "Kein Platz");
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Insert);
    EXPECT_FALSE(panel().cxDBCheckBox1->isChecked());
    // One stored row but two panels: the grid also counts the record that is still in Insert
    // state. Escape below cancels that record, so the count falls back to 1 and /t1 is current
    // again.
    EXPECT_EQ(window->DBCtrlGrid->PanelCount(), 2);
    key(window->DBCtrlGrid, Qt::Key_Escape);
    EXPECT_EQ(window->DBCtrlGrid->PanelCount(), 1);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
    EXPECT_EQ(panel().SourceEdit->text(), "/t1");
    EXPECT_EQ(storedTasks(), 1);
}

// --- acDelete ---

TEST_F(ConfigToolFixture, DeleteAsksInGermanAndOnlyJaRemovesTheCurrentTask) {
    addTask(true, "/t1");
    addTask(true, "/t2");
    addTask(true, "/t3");
    openTool();
    // Makes the middle one of three tasks current, so that the end of the test can tell whether
    // the following or the preceding task takes the place of the deleted one.
    key(window->DBCtrlGrid, Qt::Key_Down);

    // A list of answers for the boxes to come, here a single "no". It is filled again before the
    // second delete, which asks its own question.
    dialogs.yesNoAnswers = {false};
    window->acDelete->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::YesNo);
    EXPECT_EQ(dialogs.shown[0].title, "Warnung");
    // It names the task, as the status page and the runner do.
    EXPECT_EQ(dialogs.shown[0].text,
              "Möchten Sie diesen Task löschen?\n\nTask 2\nQuell Verzeichnis: /t2");
    EXPECT_EQ(storedTasks(), 3);
    EXPECT_EQ(panel().SourceEdit->text(), "/t2");

    dialogs.yesNoAnswers = {true};
    window->acDelete->trigger();
    // The list keeps the box of the first attempt, so 2 means that this delete asked exactly one
    // question and raised no error box.
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(storedTasks(), 2);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Task WHERE Source = '/t2'").toInt(), 0);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
    EXPECT_EQ(window->DBCtrlGrid->PanelCount(), 2);
    // The task behind the deleted one moves up and becomes current: with /t2 gone from /t1, /t2,
    // /t3, the panel shows /t3, not /t1.
    EXPECT_EQ(panel().SourceEdit->text(), "/t3");
}

TEST_F(ConfigToolFixture, DeleteDropsAPendingChangeWithItsTaskAndDiscardsAnUnsavedNewOne) {
    addTask(true, "/t1");
    addTask(true, "/t2");
    openTool();
    // Leaves an unsaved change on the task about to be deleted. The remaining row must still read
    // /t2 afterwards, which shows that the text was neither saved nor carried over into the task
    // that became current.
    typeInto(panel().SourceEdit, "/typed");
    dialogs.yesNoAnswers = {true};
    window->acDelete->trigger();
    EXPECT_EQ(storedTasks(), 1);
    EXPECT_EQ(sql("SELECT Source FROM Task").toString(), "/t2");
    EXPECT_EQ(panel().SourceEdit->text(), "/t2");

    // A new task not yet stored (its save failed) is discarded, nothing else.
    injectFault("Task", "INSERT", "Kein Platz");
    window->acAdd->trigger();
    // The fault has done its work once the insert has failed. It is removed so that what follows
    // shows the plain discarding of the new record, without an engine error mixed in.
    dropAllFaults();
    // An assertion, because the rest makes sense only for an unsaved record; in Browse state the
    // same delete would be aimed at the stored task /t2.
    ASSERT_EQ(DM->TaskTable.State(), DataSetState::Insert);
    dialogs.yesNoAnswers = {true};
    window->acDelete->trigger();
    // Takes the last box, since the list also holds the question of the first delete and the error
    // of the failed save.
    EXPECT_EQ(dialogs.shown.back().text,
              "Möchten Sie diesen Task löschen?\n\nNeuer Task, noch nicht gespeichert");
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
    EXPECT_EQ(storedTasks(), 1);
    EXPECT_EQ(panel().SourceEdit->text(), "/t2");
}

TEST_F(ConfigToolFixture, DeleteOnAnEmptyTableShowsTheEnginesMessageAndChangesNothing) {
    openTool();
    dialogs.yesNoAnswers = {true};
    window->acDelete->trigger();
    // The question comes first and the engine refuses only after the "yes", so two boxes appear in
    // this order. The table is not checked for being empty before the user is asked.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, "Möchten Sie diesen Task löschen?"); // no task to name
    EXPECT_EQ(dialogs.shown[1].kind, ShownBox::Error);
    EXPECT_EQ(dialogs.shown[1].title, ApplicationTitle);
    EXPECT_EQ(dialogs.shown[1].text, EmptyTableText);
    EXPECT_EQ(storedTasks(), 0);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
    // The grid keeps one panel even without a record, so 1 does not mean that a task exists here;
    // the row count of 0 above says that none does.
    EXPECT_EQ(window->DBCtrlGrid->PanelCount(), 1);
}

TEST_F(ConfigToolFixture, DeleteRefusedByTheEngineKeepsTheTask) {
    addTask(true, "/t1");
    openTool();
    injectFault("Task", "DELETE", "Task gesperrt");
    dialogs.yesNoAnswers = {true};
    window->acDelete->trigger();
    // Counts the error boxes alone. The delete question, answered with "yes", was shown as well
    // and would make the complete list longer.
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].text, "Task gesperrt");
    EXPECT_EQ(storedTasks(), 1);
    EXPECT_EQ(panel().SourceEdit->text(), "/t1");
}

// --- folder pickers ---

struct Picker {
    const char* name;
    // A pointer to member, because the parameters are built before any window exists. The test
    // applies it to the live panel and so finds the edit of the window that is open at that
    // moment.
    TDBButtonEdit* TTaskPanel::*edit;
    const char* column;
};

class FolderPicker : public ConfigToolFixture, public ::testing::WithParamInterface<Picker> {
  protected:
    // The dot and the call bind tighter than .*, so this reads as panel() .* (GetParam().edit) and
    // needs no brackets.
    TDBButtonEdit* edit() const { return panel().*GetParam().edit; }
    // Asks the database, not the open data set, so a picked folder shows up here only after it has
    // been saved. The column name is put in as text, since SQL takes no bound value in that place.
    QString stored() const {
        return sql(QString("SELECT %1 FROM Task WHERE ID = 1").arg(GetParam().column)).toString();
    }
    void clickButton() { QTest::mouseClick(edit()->Button(), Qt::LeftButton); }
};

TEST_P(FolderPicker, CancelledChangesNothingConfirmedShowsThePathAtOnceAndEscRestoresIt) {
    // All three folders hold the same path, so one set of expectations fits each parameter. The
    // row is the first of its table and gets ID 1, which stored() relies on.
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv, Source, Destination, Backup) "
                        "VALUES (1, '/old', '/old', '/old')");
    openTool();
    // An empty optional is the answer of a cancelled picker. The data set must not even enter edit
    // mode then, or the user would be left with a pending change that nobody made.
    dialogs.folderAnswers = {std::nullopt};
    clickButton();
    EXPECT_EQ(dialogs.folderStarts, std::vector<QString>{"/"}); // where /old would be
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
    EXPECT_EQ(edit()->text(), "/old");

    dialogs.folderAnswers = {QString("/srv/scan/")};
    clickButton();
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    EXPECT_EQ(edit()->text(), "/srv/scan/"); // exactly as returned, separator kept
    EXPECT_EQ(stored(), "/old");             // not saved by the pick

    key(window->DBCtrlGrid, Qt::Key_Escape);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
    EXPECT_EQ(edit()->text(), "/old");

    dialogs.folderAnswers = {QString("/srv/ziel")};
    clickButton();
    // Closing is what saves the pending pick. It is asserted because a refused close would leave
    // the old path in the database and make the next check misleading.
    ASSERT_TRUE(window->close());
    EXPECT_EQ(stored(), "/srv/ziel");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(FolderPicker, CtrlEnterInTheEditOpensThePickerAsTheDefaultButton) {
    addTask(true, "/old");
    openTool();
    dialogs.folderAnswers = {QString("/srv/x")};
    edit()->setFocus();
    // The key is sent to the edit itself and the button is never clicked, so the new text can only
    // come from the picker opened by the shortcut.
    QTest::keyClick(edit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(edit()->text(), "/srv/x");
}

// The name in each Picker becomes the last part of the test's name, so it has to be unique and
// made of letters and digits. The other two entries pair an edit with its column; a wrong pairing
// would make stored() read a different field from the one being edited.
INSTANTIATE_TEST_SUITE_P(
    Fields, FolderPicker,
    ::testing::Values(Picker{"Source", &TTaskPanel::SourceEdit, "Source"},
                      Picker{"Destination", &TTaskPanel::cxDBButtonEdit2, "Destination"},
                      Picker{"Backup", &TTaskPanel::cxDBButtonEdit3, "Backup"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ConfigToolFixture, APickerOfAnEmptyFieldStartsAtTheFolderChosenLastByAnyOfThem) {
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv) VALUES (1)");
    // The three folders are really created, since a picker falls back to the nearest existing
    // parent and a missing folder would show up as its parent in the list of starts.
    const QString quelle = QString::fromStdString(dir.mkdir("quelle"));
    const QString ziel = QString::fromStdString(dir.mkdir("ziel"));
    const QString backup = QString::fromStdString(dir.mkdir("backup"));
    openTool();
    // One answer for each of the five clicks, used in this order; the empty ones are cancelled
    // pickers.
    dialogs.folderAnswers = {quelle, std::nullopt, ziel, backup, std::nullopt};
    QTest::mouseClick(panel().SourceEdit->Button(), Qt::LeftButton);
    QTest::mouseClick(panel().cxDBButtonEdit3->Button(), Qt::LeftButton); // cancelled
    QTest::mouseClick(panel().cxDBButtonEdit2->Button(), Qt::LeftButton);
    QTest::mouseClick(panel().cxDBButtonEdit3->Button(), Qt::LeftButton);
    // A field with a folder starts there, whatever was chosen last.
    QTest::mouseClick(panel().SourceEdit->Button(), Qt::LeftButton);
    // Source is empty and nothing has been chosen, so the first start is "". Backup then starts at
    // quelle but is cancelled, which leaves the last choice as it was, so Destination starts at
    // quelle too. Choosing ziel there makes it the start of the second Backup click. Source now
    // holds quelle and starts there, although backup was chosen last.
    std::vector<QString> starts = {"", quelle, quelle, ziel, quelle};
    EXPECT_EQ(dialogs.folderStarts, starts);
    EXPECT_EQ(DM->TaskTableSource.AsString(), quelle);
    EXPECT_EQ(DM->TaskTableDestination.AsString(), ziel);
    EXPECT_EQ(DM->TaskTableBackup.AsString(), backup);
}

struct StartCase {
    const char* name;
    const char* field;  // below the test folder; as it is after a '~'; "" for none
    bool typed;         // still in the edit, not yet in the field
    const char* starts; // below the test folder; "" for the root
};

// Found by gtest through its name and used to print the parameter; without it a failing case would
// be shown as raw bytes.
void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class FolderStart : public ConfigToolFixture, public ::testing::WithParamInterface<StartCase> {
  protected:
    // An empty path gives an empty string, not the test folder itself, so a case can stand for a
    // field without a folder.
    QString at(const char* path) const {
        return path[0] ? QString::fromStdString(dir.path(path)) : QString();
    }
};

TEST_P(FolderStart, ThePickerStartsAtTheFieldsFolderOrItsNearestExistingParent) {
    const StartCase& c = GetParam();
    // This folder is the only one made for the cases: scan/out and scan/in/gone do not exist, and
    // their cases depend on that.
    dir.mkdir("scan/in");
    // A leading '~' is cut off and the rest is used as it stands, so "~scan/in" becomes the
    // relative path scan/in. Anything else is put below the test folder and is absolute.
    const QString field = c.field[0] == '~' ? QString(c.field + 1) : at(c.field);
    // For a typed case the row holds a different folder, so a start at scan/in can only come from
    // the text in the edit and not from the stored field.
    ExecSql(dir.root(), QString("INSERT INTO Task (Aktiv, Source) VALUES (1, '%1')")
                            .arg(c.typed ? QString("/elsewhere") : field));
    openTool();
    if (c.typed)
        typeInto(panel().SourceEdit, field);
    dialogs.folderAnswers = {std::nullopt};
    QTest::mouseClick(panel().SourceEdit->Button(), Qt::LeftButton);
    ASSERT_EQ(dialogs.folderStarts.size(), 1u);
    // Both sides are turned into std::string, which gtest prints as readable text when they
    // differ.
    EXPECT_EQ(dialogs.folderStarts[0].toStdString(),
              (c.starts[0] ? at(c.starts) : "").toStdString());
}

// The start is found by climbing: from scan/in/gone/deeper over the missing gone to scan/in, and
// from a file to the folder that holds it. A relative path is not resolved against anything and
// gives no start, just like an empty field.
INSTANTIATE_TEST_SUITE_P(
    Fields, FolderStart,
    ::testing::Values(StartCase{"ExistingFolder", "scan/in", false, "scan/in"},
                      StartCase{"TrailingSeparator", "scan/in/", false, "scan/in"},
                      StartCase{"MissingBelowAnExistingOne", "scan/in/gone/deeper", false,
                                "scan/in"},
                      StartCase{"MissingBesideAnExistingOne", "scan/out", false, "scan"},
                      StartCase{"TypedNotYetLeft", "scan/in", true, "scan/in"},
                      StartCase{"AFileNotAFolder", "Data/scandor.db", false, "Data"},
                      StartCase{"Empty", "", false, ""},
                      StartCase{"Relative", "~scan/in", false, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ConfigToolFixture, APickedPathReplacesTextTypedIntoTheSameEditAndIsCutToTheColumn) {
    addTask(true, "/old");
    openTool();
    // Each pick is made while other text is still typed into the edit; the
    // pick wins, also when it equals the stored path.
    QString longPath = "/" + QString(600, 'x');
    // The first pass picks the very path that is stored, which a plain comparison with the field
    // could take for no change. The second picks 601 characters and keeps 512, the slash and 511
    // times x.
    for (const QString& picked : {QString("/old"), longPath}) {
        typeInto(panel().SourceEdit, "/typed");
        dialogs.folderAnswers = {picked};
        QTest::mouseClick(panel().SourceEdit->Button(), Qt::LeftButton);
        EXPECT_EQ(DM->TaskTableSource.AsString(), picked.left(512));
        EXPECT_EQ(panel().SourceEdit->text(), picked.left(512));
        // Leaving the edit is the moment when typed text goes into the field. After the pick this
        // must not bring "/typed" back.
        leave(panel().SourceEdit);
        ASSERT_TRUE(window->close());
        EXPECT_EQ(sql("SELECT Source FROM Task").toString(), picked.left(512));
        // The next run of the tool.
        window.reset();
        // The window is gone by now, so no control works on the tables any more. The global
        // pointer is cleared before dm is released and is set again by the time openTool returns.
        DM = nullptr;
        dm.reset();
        openTool();
    }
}

TEST_F(ConfigToolFixture, APickWhoseEditFailsShowsTheErrorAndWritesNothing) {
    addTask(true, "/old");
    openTool();
    DM->TaskTable.Close(); // a closed data set refuses edit mode
    dialogs.folderAnswers = {QString("/srv/x")};
    emit panel().SourceEdit->ButtonClick(0); // the panel is hidden with its table closed
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].text,
              "TaskTable: Operation bei geschlossener Datenmenge nicht ausführbar");
    // Opening the table again reads the stored row, so the two checks below would reveal a path
    // that had reached the database or stayed behind in the edit.
    DM->TaskTable.Open();
    EXPECT_EQ(DM->TaskTableSource.AsString(), "/old");
    EXPECT_EQ(panel().SourceEdit->text(), "/old");
}

// --- blank-page removal ---

struct BlankPageCase {
    const char* name;
    // Put into the statement without quotes, so "NULL" becomes a real NULL and "15" a number.
    const char* tolerance; // SQL value
    bool ticked;           // state before the click
    bool warned;
    // Compared twice: with the spin edit right after the click and with the stored column after
    // closing. An empty text stands for NULL in both places.
    QString shownAfter;
    QVariant pendingAfter; // the field after the click
};

class BlankPage : public ConfigToolFixture, public ::testing::WithParamInterface<BlankPageCase> {};

TEST_P(BlankPage, TickingWarnsAndProposes24OnlyForAnEmptyTolerance) {
    const BlankPageCase& c = GetParam();
    ExecSql(dir.root(), QString("INSERT INTO Task (Aktiv, BlankPageDel, BlankPageTol) "
                                "VALUES (1, %1, %2)")
                            .arg(c.ticked ? 1 : 0)
                            .arg(c.tolerance));
    openTool();
    // The proposal comes after the warning has been answered.
    QVariant toleranceDuringBox = -1;
    // Runs while the box is open and notes the tolerance at that moment. The variable starts at
    // -1, so a value left over from before the box cannot pass for a real reading.
    dialogs.whileShown = [&](const ShownBox&) {
        toleranceDuringBox = DM->TaskTableBlankPageTol.Value();
    };
    QTest::mouseClick(panel().BlankPageDBCheckBox, Qt::LeftButton);

    EXPECT_EQ(panel().BlankPageDBCheckBox->isChecked(), !c.ticked);
    EXPECT_EQ(DM->TaskTableBlankPageDel.AsBoolean(), !c.ticked);
    if (c.warned) {
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Message);
        EXPECT_EQ(dialogs.shown[0].title, ApplicationTitle);
        EXPECT_EQ(dialogs.shown[0].text, BlankPageWarning);
        // A NULL field reads as an empty text. In the ZeroTolerance case "0" is expected here and
        // 24 only after the box, which pins down that the proposal follows the answer.
        EXPECT_EQ(toleranceDuringBox.toString(), QString(c.tolerance) == "NULL" ? "" : c.tolerance);
    } else {
        EXPECT_TRUE(dialogs.shown.empty());
    }
    // AsInteger gives 0 for NULL, so this line alone cannot tell an empty tolerance from a zero;
    // the text of the spin edit on the next line can.
    EXPECT_EQ(DM->TaskTableBlankPageTol.AsInteger(), c.pendingAfter.toInt());
    EXPECT_EQ(panel().cxDBSpinEdit4->text().trimmed(), c.shownAfter);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    // Pending until the next save.
    EXPECT_EQ(sql("SELECT BlankPageDel FROM Task").toBool(), c.ticked);
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT BlankPageDel FROM Task").toBool(), !c.ticked);
    EXPECT_EQ(sql("SELECT BlankPageTol FROM Task").toString(), c.shownAfter);
}

// A tolerance of 0 is treated like an empty one and becomes 24, while 15 is left alone. Unticking
// neither warns nor proposes, so an empty tolerance stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlankPage,
    ::testing::Values(BlankPageCase{"EmptyTolerance", "NULL", false, true, "24", 24},
                      BlankPageCase{"ZeroTolerance", "0", false, true, "24", 24},
                      BlankPageCase{"Tolerance15", "15", false, true, "15", 15},
                      BlankPageCase{"UntickEmpty", "NULL", true, false, "", 0},
                      BlankPageCase{"UntickKeeps15", "15", true, false, "15", 15}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ConfigToolFixture, TheWarningComesOnEveryTickAlsoWithTheKeyboard) {
    addTask(true, "/t1");
    openTool();
    panel().BlankPageDBCheckBox->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(panel().BlankPageDBCheckBox, Qt::Key_Space);
    EXPECT_EQ(dialogs.shown.size(), 2u); // ticked, unticked, ticked
    // The first tick fills the empty tolerance with 24. The second finds 24 there and keeps it,
    // yet it warns again: the warning does not depend on whether a value is proposed.
    EXPECT_EQ(DM->TaskTableBlankPageTol.AsInteger(), 24);
}
