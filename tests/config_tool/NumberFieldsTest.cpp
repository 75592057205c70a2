// The number fields of both pages: each shows its largest value in full and
// a value corrected to its limits says so; the settings of the runner's time
// limits and of the job history sit on "Konfiguration" beside the others,
// without covering any control.
#include "ConfigToolFixture.h"

#include "DBSpinEdit.h"
#include "SettingsPage.h"
#include "TaskPanel.h"

#include "shared/data/Schema.h"
#include "shared/data/ValueLimits.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace {

// One field under test, with its control and its limits. The page number does double duty: it
// selects the tab to show before typing and, where values are written by SQL, the table to update
// (0 is Task, 1 is config).
struct NumberField {
    const char* column;
    int page; // 0: Tasks, 1: Konfiguration
    TDBSpinEdit* edit;
    ValueLimits limits;
};

// The x of the text cursor at `position`, as the edit draws it now.
int cursorX(QLineEdit* line, int position) {
    // The order matters: the scroll offset follows the cursor when the edit paints, so the
    // rectangle is read after the grab. Read earlier, it could still belong to the previous
    // position.
    line->setCursorPosition(position);
    line->grab(); // the edit scrolls its text while it paints
    return line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
}

class NumberFields : public ConfigToolFixture {
  protected:
    // Pairs each edit with the limits of its column. The tests call this after openTool(), as the
    // controls belong to the opened window.
    std::vector<NumberField> fields() const {
        TTaskPanel& p = panel();
        TSettingsPage& s = settings();
        const std::pair<const char*, TDBSpinEdit*> tasks[] = {{"FileLiveTime", p.cxDBSpinEdit1},
                                                              {"BlankPageTol", p.cxDBSpinEdit4}};
        const std::pair<const char*, TDBSpinEdit*> config[] = {
            {"WaitForNextRun", s.cxDBSpinEdit2},   {"WaitFoNextFile", s.cxDBSpinEdit3},
            {"PageTimeLimit", s.cxDBSpinEdit5},    {"OcrTimeLimit", s.cxDBSpinEdit6},
            {"JobRetentionDays", s.cxDBSpinEdit7}, {"MaxOcrJobs", s.cxDBSpinEdit8}};
        std::vector<NumberField> result;
        // The limits are dereferenced directly, so each column listed above must have limits under
        // its table. A new field needs them before it is added here.
        for (const auto& [column, edit] : tasks)
            result.push_back({column, 0, edit, *LimitsOf(schema::TaskTableName, column)});
        for (const auto& [column, edit] : config)
            result.push_back({column, 1, edit, *LimitsOf(schema::ConfigTableName, column)});
        return result;
    }
    QString statusLine() const { return window->StatusLine->currentMessage(); }
};

// Every control of `page` that is shown, by the place it takes.
std::vector<QWidget*> controlsOf(QWidget* page) {
    // Only direct children count, since a control's own parts, such as the line edit inside a spin
    // edit, lie within it and would be reported as covered. isVisibleTo() tells whether a control
    // would show if the page did, so the page on the hidden tab is checked as well.
    std::vector<QWidget*> controls;
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(page))
            controls.push_back(child);
    return controls;
}

} // namespace

TEST_F(NumberFields, EachShowsItsLargestValueInFull) {
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv) VALUES (1)");
    openTool();
    // The maxima go straight into the database, past the edits, so this tests the display alone
    // and not the correction of typed values.
    for (const NumberField& field : fields()) {
        const QString table = field.page == 0 ? "Task" : "config";
        ExecSql(dir.root(),
                QString("UPDATE %1 SET %2 = %3").arg(table, field.column).arg(field.limits.max));
    }
    // The tool opened its tables before the updates, so both are refreshed to bring the new values
    // into the edits.
    DM->RefreshData(DM->TaskTable);
    DM->RefreshData(DM->ConfigTable);
    for (const NumberField& field : fields()) {
        window->cxPageControl->setCurrentIndex(field.page);
        QLineEdit* line = field.edit->findChild<QLineEdit*>();
        const QString largest = QString::number(field.limits.max);
        ASSERT_EQ(line->text(), largest) << field.column;
        // A text wider than the edit scrolls: from its end the start lies
        // nearer than the text is wide.
        const int end = cursorX(line, static_cast<int>(largest.size()));
        const int start = cursorX(line, 0);
        // With a text 40 pixels wide and room for 30, the cursor is drawn near 30 at the end and
        // near 0 at the start; the distance of 30 is less than 40 and the check fails.
        EXPECT_GE(end - start, line->fontMetrics().horizontalAdvance(largest)) << field.column;
        EXPECT_GE(start, 0) << field.column;
        EXPECT_LE(end, line->width()) << field.column;
    }
}

TEST_F(NumberFields, NoControlCoversAnotherAndEachFitsItsPage) {
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv) VALUES (1)");
    openTool();
    window->cxPageControl->setCurrentIndex(1);
    for (QWidget* page : {static_cast<QWidget*>(&panel()), static_cast<QWidget*>(&settings())}) {
        const std::vector<QWidget*> controls = controlsOf(page);
        for (size_t i = 0; i < controls.size(); ++i) {
            const std::string name = controls[i]->objectName().toStdString();
            EXPECT_TRUE(page->rect().contains(controls[i]->geometry())) << name;
            // Starting at i + 1 compares each pair once and no control with itself. Neighbours
            // that merely touch pass, because intersects() needs a shared pixel.
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << name << " and " << controls[j]->objectName().toStdString();
        }
    }
    // A caption stays beside the edit it names.
    for (QLabel* caption : settings().findChildren<QLabel*>()) {
        if (QWidget* edit = caption->buddy()) {
            // right() is the last pixel inside the edit, so 7 leaves six free pixels: an edit at x
            // 10 with width 50 ends at 59, and its caption starts at 66.
            EXPECT_EQ(caption->x(), edit->geometry().right() + 7)
                << caption->objectName().toStdString();
        }
    }
}

TEST_F(NumberFields, AValueCorrectedToItsLimitsSaysSoWithTheAllowedRange) {
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv) VALUES (1)");
    openTool();
    for (const NumberField& field : fields()) {
        window->cxPageControl->setCurrentIndex(field.page);
        const ValueLimits limits = field.limits;
        // One step beyond each limit. FileLiveTime, with limits 0 and 10080, is typed as 10081 and
        // kept as 10080, then typed as -1 and kept as 0.
        const std::pair<int, int> typedAndStored[] = {{limits.max + 1, limits.max},
                                                      {limits.min - 1, limits.min}};
        for (const auto& [typed, kept] : typedAndStored) {
            // Cleared for each value, so that a message left by the previous one cannot satisfy
            // the check.
            window->StatusLine->clearMessage();
            typeInto(field.edit, QString::number(typed));
            leave(field.edit);
            EXPECT_EQ(field.edit->text(), QString::number(kept)) << field.column;
            EXPECT_EQ(statusLine(), QString("%1: %2 liegt außerhalb von %3 bis %4 und wurde auf "
                                            "%5 korrigiert.")
                                        .arg(field.edit->Caption())
                                        .arg(typed)
                                        .arg(limits.min)
                                        .arg(limits.max)
                                        .arg(kept))
                << field.column;
        }
        // A value inside the limits is taken without a word.
        window->StatusLine->clearMessage();
        // After the loop the field holds its minimum, so typing the maximum is a real change and
        // not a repeat of the value already there.
        typeInto(field.edit, QString::number(limits.max));
        leave(field.edit);
        EXPECT_EQ(statusLine(), "") << field.column;
    }
    // The correction message opens with the caption, so the wording is pinned here; the check
    // above takes it from the edit itself and would accept any text.
    EXPECT_EQ(panel().cxDBSpinEdit1->Caption(), "Mindestalter der Datei (min)");
    EXPECT_EQ(panel().cxDBSpinEdit4->Caption(), "Leerseiten Toleranz");
    EXPECT_EQ(settings().cxDBSpinEdit2->Caption(), settings().cxLabel5->text());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(NumberFields, TheRunnersLimitsAndTheJobHistoryAreShownEditedAndStoredAtClosing) {
    ExecSql(dir.root(), "UPDATE config SET PageTimeLimit = 300, OcrTimeLimit = NULL");
    openTool();
    TSettingsPage& s = settings();
    // A new database keeps finished jobs 90 days; no time limit is set.
    EXPECT_EQ(s.cxDBSpinEdit5->text(), "300");
    // A NULL limit shows as blank, not as 0, which keeps "not set" apart from a stored 0. Trimming
    // also accepts a text of spaces.
    EXPECT_EQ(s.cxDBSpinEdit6->text().trimmed(), "");
    EXPECT_EQ(s.cxDBSpinEdit7->text(), "90");
    window->cxPageControl->setCurrentIndex(1);
    const std::pair<TDBSpinEdit*, const char*> typed[] = {
        {s.cxDBSpinEdit5, "0"}, {s.cxDBSpinEdit6, "1800"}, {s.cxDBSpinEdit7, "0"}};
    for (const auto& [edit, value] : typed) {
        typeInto(edit, value);
        leave(edit);
    }
    EXPECT_EQ(sql("SELECT JobRetentionDays FROM config").toInt(), 90); // at closing only
    // Closing writes the settings. The values must be read after it, and a refused close would
    // make the checks below pointless.
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT PageTimeLimit FROM config").toInt(), 0);
    EXPECT_EQ(sql("SELECT OcrTimeLimit FROM config").toInt(), 1800);
    EXPECT_EQ(sql("SELECT JobRetentionDays FROM config").toInt(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(NumberFields, AnUpgradedDatabaseShowsTheNewSettingsWithTheirDefaults) {
    // A database of the version before these settings.
    for (const char* column : {"PageTimeLimit", "OcrTimeLimit", "JobRetentionDays"})
        ExecSql(dir.root(), QString("ALTER TABLE config DROP COLUMN %1").arg(column));
    // The columns are dropped before this call, so opening the tool has to add them; otherwise the
    // query at the end would find no OcrTimeLimit.
    openTool();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(settings().cxDBSpinEdit7->text(), "90");
    window->cxPageControl->setCurrentIndex(1);
    // There is no leave() here: the window closes right after the typing, so closing itself has to
    // take over the value still being edited.
    typeInto(settings().cxDBSpinEdit6, "600");
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT OcrTimeLimit FROM config").toInt(), 600);
}
