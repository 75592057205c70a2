// The number fields of both pages: each shows its largest value in full and
// a value corrected to its limits says so; the settings of the runner's time
// limits, of the job history, of rendering and of runners that share the
// folders sit on "Konfiguration" beside the others, without covering any
// control.
#include "ConfigToolFixture.h"

#include "DBCheckBox.h"
#include "DBSpinEdit.h"
#include "SettingsPage.h"
#include "TaskPanel.h"

#include "shared/data/Schema.h"
#include "shared/data/ValueLimits.h"

#include <QGroupBox>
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
    std::vector<NumberField> fields() const {
        TTaskPanel& p = panel();
        TSettingsPage& s = settings();
        const std::pair<const char*, TDBSpinEdit*> tasks[] = {{"FileLiveTime", p.cxDBSpinEdit1},
                                                              {"BlankPageTol", p.cxDBSpinEdit4}};
        const std::pair<const char*, TDBSpinEdit*> config[] = {
            {"WaitForNextRun", s.cxDBSpinEdit2},        {"WaitFoNextFile", s.cxDBSpinEdit3},
            {"PageTimeLimit", s.cxDBSpinEdit5},         {"OcrTimeLimit", s.cxDBSpinEdit6},
            {"JobRetentionDays", s.cxDBSpinEdit7},      {"MaxOcrJobs", s.cxDBSpinEdit8},
            {"RenderTimeLimit", s.cxDBSpinEdit9},       {"RenderMemoryLimit", s.cxDBSpinEdit10},
            {"LeftoverQuietSeconds", s.cxDBSpinEdit11}, {"ReconnectSeconds", s.cxDBSpinEdit12}};
        std::vector<NumberField> result;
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
    // A group is a page of its own for what it holds.
    for (QWidget* page : {static_cast<QWidget*>(&panel()), static_cast<QWidget*>(&settings()),
                          static_cast<QWidget*>(settings().cxGroupBox1),
                          static_cast<QWidget*>(settings().cxGroupBox2)}) {
        const std::vector<QWidget*> controls = controlsOf(page);
        for (size_t i = 0; i < controls.size(); ++i) {
            const std::string name = controls[i]->objectName().toStdString();
            EXPECT_TRUE(page->rect().contains(controls[i]->geometry())) << name;
            for (size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << name << " and " << controls[j]->objectName().toStdString();
        }
    }
    // A caption stays beside the edit it names, in a group too.
    ASSERT_EQ(settings().cxLabel16->buddy(), settings().cxDBSpinEdit11);
    for (QLabel* caption : settings().findChildren<QLabel*>()) {
        if (QWidget* edit = caption->buddy()) {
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

TEST_F(NumberFields, TheRunnersSettingsAreShownEditedAndStoredAtClosing) {
    struct Case {
        const char* column;
        TDBSpinEdit* TSettingsPage::*edit;
        const char* stored; // before: SQL, or nullptr for a new database's value
        const char* shown;
        const char* typed;
    };
    // A new database keeps finished jobs 90 days and waits 600 s for a
    // leftover and 30 s for a runner that reconnects; no time or memory
    // limit is set.
    const Case cases[] = {
        {"PageTimeLimit", &TSettingsPage::cxDBSpinEdit5, "300", "300", "0"},
        {"OcrTimeLimit", &TSettingsPage::cxDBSpinEdit6, "NULL", "", "1800"},
        {"JobRetentionDays", &TSettingsPage::cxDBSpinEdit7, nullptr, "90", "0"},
        {"RenderTimeLimit", &TSettingsPage::cxDBSpinEdit9, "45", "45", "0"},
        {"RenderMemoryLimit", &TSettingsPage::cxDBSpinEdit10, nullptr, "", "4096"},
        {"LeftoverQuietSeconds", &TSettingsPage::cxDBSpinEdit11, nullptr, "600", "5"},
        {"ReconnectSeconds", &TSettingsPage::cxDBSpinEdit12, "45", "45", "1"},
    };
    for (const Case& c : cases)
        if (c.stored)
            ExecSql(dir.root(), QString("UPDATE config SET %1 = %2").arg(c.column, c.stored));
    openTool();
    TSettingsPage& s = settings();
    window->cxPageControl->setCurrentIndex(1);
    for (const Case& c : cases)
        EXPECT_EQ((s.*c.edit)->text().trimmed(), c.shown) << c.column;
    // The page form is off in a new database and ticked by a click.
    EXPECT_FALSE(s.cxDBCheckBox7->isChecked());
    QTest::mouseClick(s.cxDBCheckBox7, Qt::LeftButton);
    for (const Case& c : cases) {
        typeInto(s.*c.edit, c.typed);
        leave(s.*c.edit);
    }
    EXPECT_EQ(sql("SELECT JobRetentionDays FROM config").toInt(), 90); // at closing only
    EXPECT_EQ(sql("SELECT NativePages FROM config").toInt(), 0);
    ASSERT_TRUE(window->close());
    for (const Case& c : cases)
        EXPECT_EQ(sql(QString("SELECT %1 FROM config").arg(c.column)).toString(), c.typed)
            << c.column;
    EXPECT_EQ(sql("SELECT NativePages FROM config").toInt(), 1);
    EXPECT_TRUE(dialogs.shown.empty());

    // A stored page form shows ticked, and a click takes it back.
    TearDown();
    openTool();
    window->cxPageControl->setCurrentIndex(1);
    EXPECT_TRUE(settings().cxDBCheckBox7->isChecked());
    QTest::mouseClick(settings().cxDBCheckBox7, Qt::LeftButton);
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT NativePages FROM config").toInt(), 0);
}

TEST_F(NumberFields, AnUpgradedDatabaseShowsTheNewSettingsWithTheirDefaults) {
    // A database of the version before these settings.
    for (const char* column :
         {"PageTimeLimit", "OcrTimeLimit", "JobRetentionDays", "RenderTimeLimit",
          "RenderMemoryLimit", "LeftoverQuietSeconds", "ReconnectSeconds", "NativePages"})
        ExecSql(dir.root(), QString("ALTER TABLE config DROP COLUMN %1").arg(column));
    openTool();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(settings().cxDBSpinEdit7->text(), "90");
    EXPECT_EQ(settings().cxDBSpinEdit11->text(), "600");
    EXPECT_EQ(settings().cxDBSpinEdit12->text(), "30");
    EXPECT_EQ(settings().cxDBSpinEdit9->text().trimmed(), "");
    EXPECT_FALSE(settings().cxDBCheckBox7->isChecked());
    window->cxPageControl->setCurrentIndex(1);
    typeInto(settings().cxDBSpinEdit6, "600");
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT OcrTimeLimit FROM config").toInt(), 600);
}
