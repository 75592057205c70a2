// A task changed or deleted elsewhere (another window, on this machine or
// on another one, or ScandorSetup in a shell) between the moment this
// window read it and the moment it stores its own change. The other side
// writes through a connection of its own to the same database file.
#include "ChildProcess.h"
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "SettingsPage.h"
#include "TaskPanel.h"

#include <QAction>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using Answer = TDialogs::StoreConflict;

// The three ways a changed task gets stored.
enum class Way { Move, Add, Close };

// One run of the parameterised tests. The name ends up in the test's own name, so it has to be
// unique and made of letters and digits.
struct WayCase {
    const char* name;
    Way way;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of WayCase.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const WayCase& c, std::ostream* out) {
    *out << c.name;
}

// Two tasks are stored before a window exists, so openTool reads both. Task 1 is then record 0 of
// TaskTable and task 2 is record 1, since RecNo counts from zero.
class ChangedElsewhere : public ConfigToolFixture {
  protected:
    void SetUp() override {
        ConfigToolFixture::SetUp();
        addTask(true, "/t1");
        addTask(true, "/t2");
    }
    // This window changes the file age of task 1; meanwhile `elsewhere`
    // runs on another connection.
    void editWhile(const QString& elsewhere) {
        // The order makes the conflict: the window reads the task first, then gets its own change,
        // and only then does the row change beneath it. Run any earlier, the statement would be
        // part of what the window has read.
        openTool();
        typeInto(panel().cxDBSpinEdit1, "30");
        // Leaving the editor puts the 30 into the field. The row itself is not stored yet; that
        // takes one of the ways in store().
        leave(panel().cxDBSpinEdit1);
        ExecSql(dir.root(), elsewhere);
    }
    // Stores the pending task the way of the test's parameter; true when
    // the window took that way to its end.
    bool store(Way way) {
        switch (way) {
        case Way::Move:
            key(window->DBCtrlGrid, Qt::Key_Down);
            // Down from task 1 ends on record 1. It stays at 0 when the window holds the move
            // back, and also when task 1 is gone and the reloaded list begins with task 2.
            return DM->TaskTable.RecNo() == 1;
        case Way::Add: {
            // Counted after the other side's statement has run, so a task deleted there does not
            // distort the comparison; only the row added by the action counts.
            const int before = storedTasks();
            window->acAdd->trigger();
            return storedTasks() == before + 1;
        }
        case Way::Close:
            // QWidget::close() returns false when the window refuses to close, as it does after
            // Cancel.
            return window->close();
        }
        return false;
    }
    // Asks the database and not the window's table, so a value that is merely shown cannot pass
    // for a stored one. Column and id become part of the SQL text; a column without a value comes
    // back as a null QVariant.
    QVariant stored(const char* column, int id = 1) const {
        return sql(QString("SELECT %1 FROM Task WHERE ID = %2").arg(column).arg(id));
    }
    // The window goes on without a box: between tasks and to its close.
    void expectUsable() {
        // The box of the conflict itself is already in the list, so the count is compared with its
        // earlier value and not with zero. The window is closed afterwards, which makes this the
        // last step that can use it.
        const size_t boxes = dialogs.shown.size();
        key(window->DBCtrlGrid, Qt::Key_Down);
        key(window->DBCtrlGrid, Qt::Key_Up);
        EXPECT_TRUE(window->close());
        EXPECT_EQ(dialogs.shown.size(), boxes);
    }
};

// Adds the parameter to the fixture only for tests that run once for each way; the TEST_F tests
// below use ChangedElsewhere without one.
class ChangedElsewhereBeforeStoring : public ChangedElsewhere,
                                      public ::testing::WithParamInterface<WayCase> {};

// Compared as a whole, line breaks included, so a change to the program's wording must be made
// here too. The number is fixed because editWhile has its window edit task 1.
const QString ChangedText = "Der Task 1 wurde an anderer Stelle geändert, seit dieses Fenster ihn "
                            "gelesen hat.\n\nNeu laden: die gespeicherten Werte zeigen, die "
                            "Änderungen dieses Fensters verwerfen.\nÜberschreiben: die Werte "
                            "dieses Fensters speichern.";
const QString DeletedText = "Der Task 1 wurde an anderer Stelle gelöscht.\nDie Änderungen dieses "
                            "Fensters an ihm sind verworfen; die Liste wird neu geladen.";

} // namespace

TEST_P(ChangedElsewhereBeforeStoring, OverwriteStoresEveryShownFieldOfThisWindowAndTheWayGoesOn) {
    editWhile("UPDATE Task SET Source = '/elsewhere', Rekursiv = 1 WHERE ID = 1");
    // The answer has to be in place before store(), because the box appears while the task is
    // being stored.
    dialogs.conflictAnswers = {Answer::Overwrite};
    EXPECT_TRUE(store(GetParam().way));
    // An assertion that ends the test, since the next lines index the first box.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::ReloadOrOverwrite);
    EXPECT_EQ(dialogs.shown[0].title, "Warnung");
    EXPECT_EQ(dialogs.shown[0].text, ChangedText);
    // The task as this window shows it; a field it does not show stays.
    EXPECT_EQ(stored("FileLiveTime").toInt(), 30);
    // This window never touched Source, yet it writes back the /t1 it read: overwriting stores the
    // shown fields together, not just the edited one. Rekursiv is not shown and so keeps the other
    // side's 1.
    EXPECT_EQ(stored("Source").toString(), "/t1");
    EXPECT_EQ(stored("Rekursiv").toInt(), 1);
    EXPECT_EQ(stored("Source", 2).toString(), "/t2");
}

TEST_P(ChangedElsewhereBeforeStoring, ReloadKeepsTheStoredTaskAndDropsThisWindowsChange) {
    editWhile("UPDATE Task SET Source = '/elsewhere' WHERE ID = 1");
    dialogs.conflictAnswers = {Answer::Reload};
    const bool wentOn = store(GetParam().way);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, ChangedText);
    EXPECT_EQ(stored("Source").toString(), "/elsewhere");
    // addTask sets no file age, so null means that the 30 typed here never reached the row.
    EXPECT_TRUE(stored("FileLiveTime").isNull());
    // Only a move stops after the reload. Adding a task and closing the window carry on, because
    // store() must return true for them.
    if (GetParam().way == Way::Move) {
        // The user sees the task as stored before going anywhere.
        EXPECT_FALSE(wentOn);
        EXPECT_EQ(DM->TaskTable.RecNo(), 0);
        EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
        EXPECT_EQ(panel().SourceEdit->text(), "/elsewhere");
        // A field without a value may be shown as blanks, hence the trimming.
        EXPECT_EQ(panel().cxDBSpinEdit1->text().trimmed(), "");
    } else {
        EXPECT_TRUE(wentOn);
    }
    // After Way::Close the window is already hidden and there is nothing left to use; the other
    // two ways leave it open.
    if (window->isVisible())
        expectUsable();
    EXPECT_TRUE(dialogs.errors().empty());
}

// No conflict answer is prepared: with the row gone there is nothing to choose between, so the box
// is a plain warning.
TEST_P(ChangedElsewhereBeforeStoring,
       ADeletedTaskGivesOneMessageReloadsTheListAndLeavesTheWindowUsable) {
    editWhile("DELETE FROM Task WHERE ID = 1");
    const bool wentOn = store(GetParam().way);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, ShownBox::Warning);
    EXPECT_EQ(dialogs.shown[0].title, "Warnung");
    EXPECT_EQ(dialogs.shown[0].text, DeletedText);
    // Storing must not bring the deleted row back as a new one.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Task WHERE ID = 1").toInt(), 0);
    if (GetParam().way != Way::Close) {
        EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
        // Compared with the stored rows and not with a fixed number, because Way::Add may have
        // added one to the task that is left.
        EXPECT_EQ(window->DBCtrlGrid->PanelCount(), storedTasks());
        if (GetParam().way == Way::Move) {
            EXPECT_FALSE(wentOn); // the list it would have moved in is gone
            EXPECT_EQ(panel().SourceEdit->text(), "/t2");
        }
        expectUsable();
    } else {
        EXPECT_TRUE(wentOn);
    }
    EXPECT_TRUE(dialogs.errors().empty());
}

// Three tests times three ways give nine runs. The last argument names them, for example by the
// ending /CloseTheWindow in place of an index.
INSTANTIATE_TEST_SUITE_P(Ways, ChangedElsewhereBeforeStoring,
                         ::testing::Values(WayCase{"MoveToAnotherTask", Way::Move},
                                           WayCase{"AddATask", Way::Add},
                                           WayCase{"CloseTheWindow", Way::Close}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ChangedElsewhere, CancelKeepsTheChangePendingTheTaskCurrentAndTheWindowOpen) {
    editWhile("UPDATE Task SET Source = '/elsewhere' WHERE ID = 1");
    // One answer for each attempt that follows: the move, the new task and the close. Each must
    // ask, and none may get past its Cancel.
    dialogs.conflictAnswers = {Answer::Cancel, Answer::Cancel, Answer::Cancel};
    key(window->DBCtrlGrid, Qt::Key_Down);
    window->acAdd->trigger();
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.shown.size(), 3u);
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(DM->TaskTable.RecNo(), 0);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    EXPECT_EQ(panel().cxDBSpinEdit1->text(), "30");
    // Still the two tasks from SetUp, so the cancelled attempt to add one left no row behind.
    EXPECT_EQ(storedTasks(), 2);
    EXPECT_TRUE(stored("FileLiveTime").isNull());
    // Asked again at the next try, which may overwrite.
    dialogs.conflictAnswers = {Answer::Overwrite};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("FileLiveTime").toInt(), 30);
}

TEST_F(ChangedElsewhere, NoQuestionWhenOnlyFieldsTheWindowDoesNotShowChanged) {
    // Both sides change the same row but different columns. The window compares and writes only
    // the fields it shows, so the 30 and both flags end up stored together.
    editWhile("UPDATE Task SET Rekursiv = 1, MetaTagIgnore = 1 WHERE ID = 1");
    key(window->DBCtrlGrid, Qt::Key_Down);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(stored("FileLiveTime").toInt(), 30);
    EXPECT_EQ(stored("Rekursiv").toInt(), 1);
    EXPECT_EQ(stored("MetaTagIgnore").toInt(), 1);
}

TEST_F(ChangedElsewhere, AChangeElsewhereAfterThisWindowStoredIsComparedWithWhatItStored) {
    // The window's own save is what it has read last, not the first read.
    editWhile("UPDATE Task SET Rekursiv = 1 WHERE ID = 1");
    // This move stores the 30. Were the next save still compared with the first read, where the
    // file age was null, the window would take its own 30 for a foreign change and ask.
    key(window->DBCtrlGrid, Qt::Key_Down);
    key(window->DBCtrlGrid, Qt::Key_Up);
    typeInto(panel().SourceEdit, "/mine");
    leave(panel().SourceEdit);
    key(window->DBCtrlGrid, Qt::Key_Down);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(stored("Source").toString(), "/mine");
}

// The statement run by the other side and the part of the standard error output expected for it.
struct StopCase {
    const char* name;
    const char* elsewhere;
    const char* said;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

// Built on the plain fixture with a single task, so the statements of the cases need no WHERE.
class ChangedElsewhereAtAStop : public ConfigToolFixture,
                                public ::testing::WithParamInterface<StopCase> {};

TEST_P(ChangedElsewhereAtAStop, KeepsWhatIsStoredSaysSoOnStandardErrorAndSavesTheSettings) {
    addTask(true, "/t1");
    openTool();
    typeInto(panel().SourceEdit, "/mine");
    leave(panel().SourceEdit);
    window->cxPageControl->setCurrentIndex(1);
    // The editor is not left, so the 77 is still only text in it when the stop comes. CloseForStop
    // has to take it over, or the check of WaitForNextRun below fails.
    typeInto(settings().cxDBSpinEdit2, "77");
    ExecSql(dir.root(), GetParam().elsewhere);
    // Captures just the stop. The output is fetched before the first check, so that messages of
    // failed checks are not swallowed.
    testing::internal::CaptureStderr();
    const bool saved = window->CloseForStop();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_NE(said.find(GetParam().said), std::string::npos) << said;
    // Counting works for both cases: the changed row holds /elsewhere and the deleted one is gone,
    // so /mine must be found nowhere.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Task WHERE Source = '/mine'").toInt(), 0);
    // A task that could not be stored does not keep the settings from being stored, and the
    // database is disconnected even though the result is false.
    EXPECT_EQ(sql("SELECT WaitForNextRun FROM config").toInt(), 77);
    EXPECT_FALSE(DM->myDatabase.Connected());
    EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ChangedElsewhereAtAStop,
    ::testing::Values(StopCase{"Changed", "UPDATE Task SET Source = '/elsewhere'",
                               "Task 1 wurde an anderer Stelle geändert; die Änderungen dieses "
                               "Fensters sind nicht gespeichert."},
                      StopCase{"Deleted", "DELETE FROM Task",
                               "Task 1 wurde an anderer Stelle gelöscht; die Änderungen dieses "
                               "Fensters sind nicht gespeichert."}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The settings record, stored only by the closing steps, against a change
// made meanwhile from a shell (ScandorSetup, the real program) or another
// window.
namespace {

const QString SettingsChangedText =
    "Die Einstellungen wurden an anderer Stelle geändert, seit dieses Fenster sie gelesen "
    "hat.\n\nNeu laden: die gespeicherten Werte zeigen, die Änderungen dieses Fensters "
    "verwerfen.\nÜberschreiben: die Werte dieses Fensters speichern.";

// The window edits the settings while a separate process writes the same record, so the two share
// nothing but the database file.
class SettingsChangedElsewhere : public ConfigToolFixture {
  protected:
    // This window changes the pause between passes; meanwhile the shell
    // sets `values` (another pause and an OCR program's name unless told).
    void editWhileTheShellSets(const std::vector<std::string>& values = {"WaitForNextRun=55",
                                                                         "OcrAppName=shell.sh"}) {
        openTool();
        window->cxPageControl->setCurrentIndex(1);
        typeInto(settings().cxDBSpinEdit2, "77");
        leave(settings().cxDBSpinEdit2);
        // The folder comes first, so that the program works on this test's database; the values
        // follow as name=value.
        std::vector<std::string> arguments = {"--dir", dir.root(), "settings", "set"};
        arguments.insert(arguments.end(), values.begin(), values.end());
        ChildProcess setup(ProgramDir() + "/ScandorSetup", arguments);
        // The exit code must be 0, or the stored change the tests rely on is missing. The
        // program's output is added to the failure message.
        ASSERT_EQ(setup.wait(std::chrono::seconds(30)), 0) << setup.output();
    }
    // Has no WHERE, since the settings are a single record.
    QVariant stored(const char* column) const {
        return sql(QString("SELECT %1 FROM config").arg(column));
    }
};

} // namespace

TEST_F(SettingsChangedElsewhere, TheCloseAsksAndEachAnswerDoesWhatItSays) {
    // closes is what the first close() returns; pause and program are what the record holds right
    // after it.
    struct Case {
        const char* name;
        Answer answer;
        bool closes;
        int pause;
        const char* program;
    };
    const Case cases[] = {
        // Every shown field as this window has it, the name it read included.
        {"Overwrite", Answer::Overwrite, true, 77, ""},
        {"Reload", Answer::Reload, true, 55, "shell.sh"},
        {"Cancel", Answer::Cancel, false, 55, "shell.sh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the window of the round before, so that openTool starts from a fresh read. SetUp is
        // not run again: the folder and its database stay, which is why the values are reset by
        // hand.
        TearDown();
        // The window thus reads 10 and an empty name, and the shell then stores 55 and shell.sh.
        // Overwrite gives 77 and the empty name, while Reload and Cancel leave the shell's pair.
        ExecSql(dir.root(), "UPDATE config SET WaitForNextRun = 10, OcrAppName = ''");
        // Boxes of earlier rounds would otherwise break the count of one.
        dialogs.shown.clear();
        editWhileTheShellSets();
        dialogs.conflictAnswers = {c.answer};
        EXPECT_EQ(window->close(), c.closes);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, ShownBox::ReloadOrOverwrite);
        EXPECT_EQ(dialogs.shown[0].title, "Warnung");
        EXPECT_EQ(dialogs.shown[0].text, SettingsChangedText);
        EXPECT_EQ(stored("WaitForNextRun").toInt(), c.pause);
        EXPECT_EQ(stored("OcrAppName").toString(), c.program);
        if (!c.closes) {
            // The change is still there to look at, and asked about again.
            EXPECT_EQ(window->cxPageControl->currentIndex(), 1);
            EXPECT_EQ(settings().cxDBSpinEdit2->text(), "77");
            EXPECT_TRUE(DM->myDatabase.Connected());
            dialogs.conflictAnswers = {Answer::Overwrite};
            EXPECT_TRUE(window->close());
            EXPECT_EQ(stored("WaitForNextRun").toInt(), 77);
        }
    }
}

TEST_F(SettingsChangedElsewhere, AChangeToAnyOfTheRenderingAndSharingSettingsAsksToo) {
    // Each round changes a single column, which proves that this column alone is enough to raise
    // the question.
    struct Case {
        const char* column;
        const char* shell;
        const char* read; // what this window read and stores again; nullptr: empty
    };
    // The last value of a row must match what the UPDATE below sets, and the shell's value must
    // differ from it, or there is no conflict to ask about.
    const Case cases[] = {
        {"NativePages", "NativePages=yes", "0"},
        {"RenderTimeLimit", "RenderTimeLimit=90", nullptr},
        {"RenderMemoryLimit", "RenderMemoryLimit=4096", nullptr},
        {"LeftoverQuietSeconds", "LeftoverQuietSeconds=120", "600"},
        {"ReconnectSeconds", "ReconnectSeconds=5", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        TearDown();
        ExecSql(dir.root(), "UPDATE config SET WaitForNextRun = 10, NativePages = 0, "
                            "RenderTimeLimit = NULL, RenderMemoryLimit = NULL, "
                            "LeftoverQuietSeconds = 600, ReconnectSeconds = 30");
        dialogs.shown.clear();
        // Replaces the helper's default values, so the shell leaves WaitForNextRun at 10 and the
        // pause cannot be what triggers the box.
        editWhileTheShellSets({c.shell});
        dialogs.conflictAnswers = {Answer::Overwrite};
        EXPECT_TRUE(window->close());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, SettingsChangedText);
        // The window's page as it showed it, the setting it read included.
        EXPECT_EQ(stored("WaitForNextRun").toInt(), 77);
        const QVariant value = stored(c.column);
        if (c.read)
            EXPECT_EQ(value.toString(), c.read);
        else
            EXPECT_TRUE(value.isNull()) << value.toString().toStdString();
    }
}

TEST_F(SettingsChangedElsewhere, NoQuestionWhenNothingShownWasChangedElsewhere) {
    openTool();
    window->cxPageControl->setCurrentIndex(1);
    typeInto(settings().cxDBSpinEdit2, "77");
    // TempDir is not on the page, so it neither raises the question nor gets overwritten when the
    // 77 is stored.
    ExecSql(dir.root(), "UPDATE config SET TempDir = '/elsewhere'");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(stored("WaitForNextRun").toInt(), 77);
    EXPECT_EQ(stored("TempDir").toString(), "/elsewhere");
}

// The counterpart of ChangedElsewhereAtAStop: here the settings are refused and the task is
// stored. Either refusal makes CloseForStop return false, without holding back the other part.
TEST_F(SettingsChangedElsewhere, AStopKeepsWhatTheShellStoredSaysSoAndStillSavesTheTask) {
    // Must come before the helper, which opens the window and so reads the tasks.
    addTask(true, "/t1");
    editWhileTheShellSets();
    typeInto(panel().SourceEdit, "/mine");
    testing::internal::CaptureStderr();
    const bool saved = window->CloseForStop();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved);
    EXPECT_NE(said.find("Die Einstellungen wurden an anderer Stelle geändert; die Änderungen "
                        "dieses Fensters sind nicht gespeichert."),
              std::string::npos)
        << said;
    // The shell's 55 and not this window's 77: a stop shows no box and never overwrites a change
    // made elsewhere.
    EXPECT_EQ(stored("WaitForNextRun").toInt(), 55);
    EXPECT_EQ(sql("SELECT Source FROM Task").toString(), "/mine");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(DM->myDatabase.Connected());
}
