// The task grid: keys and clicks move between tasks and settle a pending
// change; Esc drops it; Enter/F2 go into the panel; the tolerance edit's
// limits.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "TaskPanel.h"

#include <QScrollBar>
#include <QTest>

namespace {

// Keys and clicks go to the grid itself, while the result is read from the task table, so a check
// of the current task covers the grid and its data together.
class TaskGrid : public ConfigToolFixture {
  protected:
    // Five tasks /t1.../t5 in ID order.
    void openWithFiveTasks() {
        for (int i = 1; i <= 5; ++i)
            addTask(true, QString("/t%1").arg(i));
        openTool();
    }
    TDBCtrlGrid& grid() const { return *window->DBCtrlGrid; }
    // Counts from 0: the task with folder /t1 is 0 and /t5 is 4.
    int current() const { return DM->TaskTable.RecNo(); }
    void press(Qt::Key k) { key(&grid(), k); }
};

} // namespace

TEST_F(TaskGrid, KeysMoveBetweenTasksAndTheCurrentPanelStaysInView) {
    openWithFiveTasks();
    struct Step {
        Qt::Key key;
        int current;
        int top;
    };
    // Arrows by one, page keys by the three visible panels, Home and End;
    // no move beyond either end.
    Step steps[] = {{Qt::Key_Up, 0, 0},     {Qt::Key_Down, 1, 0},     {Qt::Key_Down, 2, 0},
                    {Qt::Key_Down, 3, 1},   {Qt::Key_End, 4, 2},      {Qt::Key_Down, 4, 2},
                    {Qt::Key_Home, 0, 0},   {Qt::Key_PageDown, 3, 1}, {Qt::Key_PageDown, 4, 2},
                    {Qt::Key_PageUp, 1, 1}, {Qt::Key_PageUp, 0, 0}};
    // The steps build on each other. Down from 2 to 3 leaves the visible rows 0 to 2, so the top
    // becomes 1. Page Down from 3 would reach 6 and stops at 4, with top 2. Page Up from 4 reaches
    // 1, which becomes the top row itself.
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_EQ(current(), step.current) << "after key " << step.key;
        EXPECT_EQ(grid().TopRow(), step.top) << "after key " << step.key;
        // The one panel with the edits has to lie exactly over the current task's place, after
        // scrolling too.
        EXPECT_EQ(panel().geometry(), grid().PanelRect(step.current));
        EXPECT_EQ(panel().SourceEdit->text(), QString("/t%1").arg(step.current + 1));
    }
    // Five tasks less the three visible ones: 2 is the last possible top row.
    EXPECT_EQ(grid().verticalScrollBar()->maximum(), 2);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(TaskGrid, TheScrollBarScrollsThePanelsWithoutMovingUntilAPanelIsClicked) {
    openWithFiveTasks();
    grid().verticalScrollBar()->setValue(2);
    EXPECT_EQ(grid().TopRow(), 2);
    EXPECT_EQ(current(), 0);
    EXPECT_FALSE(panel().isVisible()); // the current task is scrolled out of view
    // The rectangle is asked for after scrolling, when rows 2 to 4 are in view. The click goes to
    // the viewport, which is where a Qt scroll area gets its mouse events.
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().PanelRect(3).center());
    EXPECT_EQ(current(), 3);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().geometry(), grid().PanelRect(3));
    EXPECT_EQ(panel().SourceEdit->text(), "/t4");
}

TEST_F(TaskGrid, ClickingAPanelMakesItsTaskCurrentAndSavesTheTypedChangeOfTheOldOne) {
    openWithFiveTasks();
    // The edit isn't left here, so the click on another task has to settle text that is still
    // being typed.
    typeInto(panel().SourceEdit, "/changed");
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().PanelRect(2).center());
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(panel().SourceEdit->text(), "/t3");
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
    // The lowest ID is the task that was current before the click, so the text must not have
    // landed in the task clicked.
    EXPECT_EQ(sql("SELECT Source FROM Task ORDER BY ID LIMIT 1").toString(), "/changed");
}

TEST_F(TaskGrid, AMoveWithoutAChangeDropsTheEditStateWithoutWriting) {
    openWithFiveTasks();
    // Typing alone puts the table into the edit state, even when the text ends up equal to the
    // stored one.
    typeInto(panel().SourceEdit, "/t1"); // typed, but the same text
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    // From here an UPDATE of Task fails, so a needless write would show up as a dialog or a move
    // that didn't happen.
    injectFault("Task", "UPDATE", "no write expected");
    press(Qt::Key_Down);
    EXPECT_EQ(current(), 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(TaskGrid, EscInTheGridDropsTheCurrentTasksTypedChange) {
    openWithFiveTasks();
    typeInto(panel().cxDBSpinEdit1, "42");
    // Leaving the edit passes 42 on to the field, so Esc has to take back a change in the record
    // and not just text in the edit.
    leave(panel().cxDBSpinEdit1);
    EXPECT_EQ(DM->TaskTableFileLiveTime.AsInteger(), 42);
    press(Qt::Key_Escape);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Browse);
    // The column was null before typing, so the edit has to be blank again, not 0.
    EXPECT_EQ(panel().cxDBSpinEdit1->text().trimmed(), "");
    // A move saves what is still pending. The null read afterwards shows that Esc really dropped
    // the 42 and didn't merely hide it.
    press(Qt::Key_Down);
    EXPECT_TRUE(sql("SELECT FileLiveTime FROM Task ORDER BY ID LIMIT 1").isNull());
}

TEST_F(TaskGrid, TheGridsKeysDoNothingWhileAControlOfThePanelHasTheFocus) {
    openWithFiveTasks();
    // With this change pending, a move would have something to save and Esc something to drop, so
    // either would be noticed below.
    QTest::mouseClick(panel().cxDBCheckBox3, Qt::LeftButton); // a change, in its field
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Escape})
        key(panel().SourceEdit, k);
    EXPECT_EQ(current(), 0);
    // Still in the edit state: Esc in the edit didn't cancel the record, and no other key posted
    // it.
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    EXPECT_TRUE(DM->TaskTablePDFA1.AsBoolean());
}

TEST_F(TaskGrid, EnterAndF2GoFromTheGridIntoThePanel) {
    openWithFiveTasks();
    for (Qt::Key k : {Qt::Key_Return, Qt::Key_F2}) {
        press(k);
        EXPECT_TRUE(panel().cxDBCheckBox1->hasFocus()) << k;
    }
}

TEST_F(TaskGrid, ClickingTheCurrentPanelsBackgroundGivesTheGridTheFocusFrame) {
    openWithFiveTasks();
    // The focus starts in an edit, so the click has to take it from there to the grid.
    panel().SourceEdit->setFocus();
    QTest::mouseClick(&panel(), Qt::LeftButton, {}, QPoint(600, 130));
    EXPECT_TRUE(grid().hasFocus());
    EXPECT_EQ(current(), 0);
}

TEST_F(TaskGrid, TheToleranceIsCorrectedToTheNearerBoundWhenItsEditIsLeft) {
    addTask(true, "/t1");
    openTool();
    struct Case {
        const char* typed;
        int stored;
    };
    // The limits are 10 and 35, both included: 9 becomes 10 and 36 becomes 35, while 10, 24 and 35
    // stay. Each value is typed in full first and corrected only on leaving.
    for (Case c : {Case{"5", 10}, Case{"9", 10}, Case{"10", 10}, Case{"24", 24}, Case{"35", 35},
                   Case{"36", 35}, Case{"400", 35}, Case{"-3", 10}}) {
        typeInto(panel().cxDBSpinEdit4, c.typed);
        leave(panel().cxDBSpinEdit4);
        EXPECT_EQ(DM->TaskTableBlankPageTol.AsInteger(), c.stored) << c.typed;
        // The edit must show the corrected number, not the one typed, or it would disagree with
        // the field.
        EXPECT_EQ(panel().cxDBSpinEdit4->text(), QString::number(c.stored)) << c.typed;
    }
    // The file age's own limits are far wider.
    typeInto(panel().cxDBSpinEdit1, "400");
    leave(panel().cxDBSpinEdit1);
    EXPECT_EQ(DM->TaskTableFileLiveTime.AsInteger(), 400);
}

TEST_F(TaskGrid, SpinEditsStepByOneWithArrowsAndByTenWithPageKeysWithinTheirLimits) {
    // Inserted directly to give both edits known starting values, 5 and 30, from which the steps
    // below count.
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv, FileLiveTime, BlankPageTol) VALUES (1, 5, 30)");
    openTool();
    struct Case {
        TDBSpinEdit* edit;
        Qt::Key key;
        int expected;
    };
    TDBSpinEdit* live = panel().cxDBSpinEdit1;
    TDBSpinEdit* tol = panel().cxDBSpinEdit4;
    // Each case starts from the result of the one before. The age goes 5, 6, 16, 6, then stops at
    // 0 instead of -4. The tolerance goes 30, 31, stops at 35 instead of 41, then 25, 15, and
    // stops at 10 instead of 5.
    for (Case c : {Case{live, Qt::Key_Up, 6}, Case{live, Qt::Key_PageUp, 16},
                   Case{live, Qt::Key_PageDown, 6}, Case{live, Qt::Key_PageDown, 0},
                   Case{tol, Qt::Key_Up, 31}, Case{tol, Qt::Key_PageUp, 35},
                   Case{tol, Qt::Key_PageDown, 25}, Case{tol, Qt::Key_PageDown, 15},
                   Case{tol, Qt::Key_PageDown, 10}, Case{tol, Qt::Key_Down, 10}}) {
        key(c.edit, c.key);
        EXPECT_EQ(c.edit->value(), c.expected)
            << c.edit->objectName().toStdString() << " " << c.key;
    }
    // Stepping counts as a change like typing does, and nothing has been posted yet.
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Edit);
}
