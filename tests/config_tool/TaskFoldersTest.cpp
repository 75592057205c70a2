// A task's number on its panel, a task added by "+" that is switched on
// only once its folders are given, and a typed folder that is no absolute
// path: said, kept in its edit for the correction, never stored.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBCtrlGrid.h"
#include "DBTaskNumber.h"
#include "DBTextEdit.h"
#include "SettingsPage.h"
#include "TaskPanel.h"
#include "ToolApplication.h"

#include <QAction>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

class TaskFolders : public ConfigToolFixture {
  protected:
    // Typing alone leaves the text in the edit; leaving the edit is the step that checks it and
    // passes it on to the field.
    void typeFolder(TDBButtonEdit* edit, const QString& folder) {
        typeInto(edit, folder);
        leave(edit);
    }
    // Reads the saved row, not the pending one, so a test can compare what the panel shows with
    // what has really been stored.
    QVariant stored(const char* column, int id = 1) const {
        return sql(QString("SELECT %1 FROM Task WHERE ID = %2").arg(column).arg(id));
    }
};

} // namespace

TEST_F(TaskFolders, EveryPanelNamesItsTaskByTheNumberTheRunnerAndTheStatusPageUse) {
    // The higher ID is inserted first, so neither the order of insertion nor the position in the
    // grid yields the expected numbers. The panels follow the ID: 4, then 11, and the added task
    // gets 12, one more than the highest.
    ExecSql(dir.root(), "INSERT INTO Task (ID, Aktiv, Source) VALUES (11, 1, '/b');"
                        "INSERT INTO Task (ID, Aktiv, Source) VALUES (4, 1, '/a')");
    openTool();
    EXPECT_EQ(panel().TaskNumberLabel->text(), "Task 4");
    key(window->DBCtrlGrid, Qt::Key_Down);
    EXPECT_EQ(panel().TaskNumberLabel->text(), "Task 11");
    window->acAdd->trigger();
    EXPECT_EQ(panel().TaskNumberLabel->text(), "Task 12");
    // Shown only: no tab stop, nothing to type.
    EXPECT_EQ(panel().TaskNumberLabel->focusPolicy(), Qt::NoFocus);
}

TEST_F(TaskFolders, AnEmptyTableShowsNoNumberUntilItsFirstTaskIsStored) {
    openTool();
    EXPECT_EQ(panel().TaskNumberLabel->text(), "");
    // Starts a record that has no ID yet, so the label has no number to show. Closing the window
    // saves it, and only then does the database hold ID 1.
    typeFolder(panel().SourceEdit, "/srv/in");
    EXPECT_EQ(panel().TaskNumberLabel->text(), "");
    EXPECT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT ID FROM Task").toInt(), 1);
}

TEST_F(TaskFolders, AnAddedTaskIsSwitchedOnOnceItsThreeFoldersAreGivenTypedOrPicked) {
    openTool();
    window->acAdd->trigger();
    ASSERT_EQ(storedTasks(), 1);
    EXPECT_EQ(stored("Aktiv").toInt(), 0);
    typeFolder(panel().SourceEdit, "/srv/in");
    typeFolder(panel().cxDBButtonEdit2, "/srv/out");
    EXPECT_FALSE(panel().cxDBCheckBox1->isChecked()); // two of three
    dialogs.folderAnswers = {QString("/srv/backup")};
    // The pick completes the set without the edit being left: a picked folder goes into the field
    // at once and counts like a typed one.
    panel().cxDBButtonEdit3->Button()->click();
    EXPECT_TRUE(panel().cxDBCheckBox1->isChecked());
    EXPECT_EQ(window->StatusLine->currentMessage(),
              "Task 1 ist aktiv: seine drei Verzeichnisse sind angegeben.");
    // Part of the pending change, stored by the next save.
    EXPECT_EQ(stored("Aktiv").toInt(), 0);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(stored("Aktiv").toInt(), 1);
    EXPECT_EQ(stored("Backup").toString(), "/srv/backup");
}

TEST_F(TaskFolders, OnlyTasksAddedByPlusAreSwitchedOnAndTheUsersOwnChoiceStands) {
    // A task switched off by someone stays off when its folders are filled.
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv) VALUES (0)");
    openTool();
    // Each edit gets a path of its own, and the leading /srv/ makes it absolute, so none of them
    // is refused. With all three folders given, the only difference from an added task is where
    // the record came from.
    for (auto* edit : {panel().SourceEdit, panel().cxDBButtonEdit2, panel().cxDBButtonEdit3})
        typeFolder(edit, "/srv/" + edit->objectName());
    EXPECT_FALSE(panel().cxDBCheckBox1->isChecked());
    // An added task ticked and unticked by the user stays as the user left it.
    window->acAdd->trigger();
    // Clicks near the left edge at half height, where the box itself is drawn. The two clicks
    // return to the value the task had before, so what keeps it off below is that the user has
    // touched it, not the value.
    QTest::mouseClick(panel().cxDBCheckBox1, Qt::LeftButton, {},
                      QPoint(8, panel().cxDBCheckBox1->height() / 2));
    QTest::mouseClick(panel().cxDBCheckBox1, Qt::LeftButton, {},
                      QPoint(8, panel().cxDBCheckBox1->height() / 2));
    ASSERT_FALSE(panel().cxDBCheckBox1->isChecked());
    for (auto* edit : {panel().SourceEdit, panel().cxDBButtonEdit2, panel().cxDBButtonEdit3})
        typeFolder(edit, "/srv/" + edit->objectName());
    EXPECT_FALSE(panel().cxDBCheckBox1->isChecked());
    EXPECT_TRUE(window->close());
    // Counts over both tasks, the one that was switched off in the database and the added one.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Task WHERE Aktiv = 1").toInt(), 0);
}

TEST_F(TaskFolders, ARelativeFolderIsSaidKeptInItsEditAndNeverStored) {
    // None of these starts with a slash. "~" is not expanded to a home folder, and the blank in
    // front of /srv/in is not trimmed away.
    const char* relative[] = {"scan/in", "./in", "~/scan", " /srv/in"};
    for (const char* typed : relative) {
        SCOPED_TRACE(typed);
        // Ends the tool of the previous pass before its rows are replaced. It is called by hand
        // here and once more by gtest after the test, so it has to bear repeated calls, the first
        // one with no tool open.
        TearDown();
        ExecSql(dir.root(), "DELETE FROM Task");
        // The IDs are given because the checks read task 1. The second task is there so that the
        // Down key has somewhere to go; without it, staying on task 1 would prove nothing.
        ExecSql(dir.root(), "INSERT INTO Task (ID, Aktiv, Source) VALUES (1, 1, '/old');"
                            "INSERT INTO Task (ID, Aktiv, Source) VALUES (2, 1, '/two')");
        dialogs.shown.clear();
        openTool();
        const QString said = QString("Quell Verzeichnis: „%1“ ist kein absoluter Pfad und wird so "
                                     "nicht gespeichert.\nEin Verzeichnis beginnt mit / (zum "
                                     "Beispiel /srv/scan/eingang).")
                                 .arg(typed);
        typeFolder(panel().SourceEdit, typed);
        // Leaving says it on the status line, without a box.
        EXPECT_EQ(window->StatusLine->currentMessage(), QString(said).replace('\n', ' '));
        EXPECT_TRUE(dialogs.shown.empty());
        // Field and edit differ on purpose at this point: the refused text stays visible for
        // correction while the field keeps the last valid path.
        EXPECT_EQ(DM->TaskTableSource.AsString(), "/old");
        EXPECT_EQ(panel().SourceEdit->text(), typed);
        // Moving on and closing stop, each with one box; nothing is stored.
        key(window->DBCtrlGrid, Qt::Key_Down);
        EXPECT_EQ(DM->TaskTableID.AsInteger(), 1);
        EXPECT_FALSE(window->close());
        // One error for the Down key and one for the refused close. The equal size of the complete
        // list shows that no other box came up.
        ASSERT_EQ(dialogs.errors().size(), 2u);
        EXPECT_EQ(dialogs.shown.size(), 2u);
        for (const auto& box : dialogs.errors()) {
            EXPECT_EQ(box.text, said);
            EXPECT_EQ(box.title, ApplicationTitle);
        }
        EXPECT_EQ(stored("Source").toString(), "/old");
        EXPECT_EQ(panel().SourceEdit->text(), typed);
        // Corrected, it is stored as typed.
        typeFolder(panel().SourceEdit, "/srv/in");
        EXPECT_TRUE(window->close());
        EXPECT_EQ(stored("Source").toString(), "/srv/in");
    }
}

TEST_F(TaskFolders, AFolderMayBeEmptiedAndAPickReplacesARefusedText) {
    addTask(true, "/old");
    openTool();
    // An empty text is not treated as a relative path: the field may be cleared, and closing
    // raises no error for it.
    typeFolder(panel().SourceEdit, "");
    typeFolder(panel().cxDBButtonEdit2, "relative");
    dialogs.folderAnswers = {QString("/srv/out")};
    // The refused text is still in the edit. The pick has to replace it there as well, or closing
    // would stop at "relative" although a valid folder was chosen.
    panel().cxDBButtonEdit2->Button()->click();
    EXPECT_EQ(panel().cxDBButtonEdit2->text(), "/srv/out");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(stored("Source").toString(), "");
    EXPECT_EQ(stored("Destination").toString(), "/srv/out");
}

TEST_F(TaskFolders, TheOtherOcrProgramsFolderAndParametersAreHeldToTheRunnersRules) {
    struct Case {
        const char* column;
        const char* refused;
        const char* said;
        const char* taken;
    };
    // The path follows the same rule as a task's folders. The parameter is refused for its single
    // quotation mark, which opens before {Source} and never closes; the accepted text has the
    // second one right after {Source}.
    const Case cases[] = {
        {"OcrAppPath", "opt/ocr",
         "OCR Programm Verzeichnis: „opt/ocr“ ist kein absoluter Pfad und wird so nicht "
         "gespeichert.\nEin Verzeichnis beginnt mit / (zum Beispiel /opt/ocr).",
         "/opt/ocr"},
        {"OcrAppParam", "\"{Source} {Destination}",
         "OCR Programm Parameter: ein Anführungszeichen (\") in „\"{Source} {Destination}“ ist "
         "nicht geschlossen; so wird es nicht gespeichert.",
         "\"{Source}\" {Destination}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        TearDown();
        dialogs.shown.clear();
        openTool();
        window->cxPageControl->setCurrentIndex(1);
        // The casts give both branches the type QLineEdit*, so the rest of the loop can treat
        // either edit alike.
        QLineEdit* edit = std::string_view(c.column) == "OcrAppPath"
                              ? static_cast<QLineEdit*>(settings().cxDBTextEdit2)
                              : static_cast<QLineEdit*>(settings().cxDBTextEdit3);
        typeInto(edit, c.refused);
        leave(edit);
        EXPECT_EQ(window->StatusLine->currentMessage(), QString(c.said).replace('\n', ' '));
        EXPECT_FALSE(window->close());
        ASSERT_EQ(dialogs.errors().size(), 1u);
        EXPECT_EQ(dialogs.errors()[0].text, c.said);
        EXPECT_EQ(sql(QString("SELECT %1 FROM config").arg(c.column)).toString(), "");
        // Brings the page of the edit to the front again, so the correction does not depend on
        // which page the refused close left showing.
        window->cxPageControl->setCurrentIndex(1);
        typeInto(edit, c.taken);
        // The corrected text is not left first, so closing itself has to check it, pass it on and
        // save it.
        EXPECT_TRUE(window->close());
        EXPECT_EQ(sql(QString("SELECT %1 FROM config").arg(c.column)).toString(), c.taken);
    }
}
