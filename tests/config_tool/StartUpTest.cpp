// The window as it opens: captions, pages, commands, the tasks in ID order
// with the first current, the settings record, and a database that cannot
// be opened.
#include "ChildProcess.h"
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "DBTextEdit.h"
#include "SettingsPage.h"
#include "TaskPanel.h"
#include "ToolApplication.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

namespace {

// The focusable widgets after `first` in the focus chain, up to `count`.
std::vector<QWidget*> tabChain(QWidget* first, int count) {
    // `first` is part of the result and counts towards `count`, so position 0 matches by
    // construction.
    std::vector<QWidget*> chain{first};
    // Qt's focus chain is a ring: coming back to `first` ends the walk even when fewer than
    // `count` widgets were found, and the caller's size check then fails. Visibility is not
    // tested, so controls on a hidden page would be counted too; `count` keeps the walk within the
    // wanted page.
    for (QWidget* w = first->nextInFocusChain();
         static_cast<int>(chain.size()) < count && w != first; w = w->nextInFocusChain())
        // A spin box's own line edit is part of the spin box.
        if (w->focusPolicy() & Qt::TabFocus && !qobject_cast<QLabel*>(w) &&
            !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            chain.push_back(w);
    return chain;
}

} // namespace

TEST_F(ConfigToolFixture, OpensOnTasksWithTheFirstTaskByIdCurrentAndEveryTaskAPanel) {
    // Stored out of ID order: the grid follows the index on ID.
    ExecSql(dir.root(),
            "INSERT INTO Task (ID, Aktiv, Source, FileLiveTime) VALUES (7, 1, '/b', 3);"
            "INSERT INTO Task (ID, Aktiv, Source, BlankPageTol) VALUES (2, 0, '/a', 15);"
            "INSERT INTO Task (ID, Aktiv, Source) VALUES (9, 1, '/c');"
            "INSERT INTO Task (ID, Aktiv, Source) VALUES (4, 1, '/d')");
    ExecSql(dir.root(),
            "UPDATE config SET WaitForNextRun = 33, OcrAppName = 'ocr.sh', UseExOCR = 1");
    // The rows must be in place before this call, since the checks below look at what the window
    // shows right after opening.
    openTool();

    // The caption names the version that the programs themselves tell.
    ChildProcess runner(ProgramDir() + "/ScandorRun", {"--version"});
    ASSERT_EQ(runner.wait(std::chrono::seconds(30)), 0) << runner.output();
    const std::string told = runner.output();
    // rfind with position 0 matches only at the very start, so this is a prefix test. It must hold
    // before the prefix is cut off below.
    ASSERT_EQ(told.rfind("ScandorRun ", 0), 0u) << told;
    // The runner's output ends with a line break that `told` still carries, so one is added to the
    // window title for the comparison.
    EXPECT_EQ(window->windowTitle().toStdString() + "\n",
              "Konfigurator Scandor Pro Server " + told.substr(std::string("ScandorRun ").size()));
    EXPECT_EQ(window->cxPageControl->currentIndex(), 0);
    EXPECT_EQ(window->cxPageControl->tabText(0), "Tasks");
    EXPECT_EQ(window->cxPageControl->tabText(1), "Konfiguration");
    EXPECT_EQ(window->DBCtrlGrid->PanelCount(), 4);
    // The IDs were inserted as 7, 2, 9, 4 and are shown as 2, 4, 7, 9. Task 2 is therefore
    // current, with source /a, not active, tolerance 15 and no file age.
    EXPECT_EQ(DM->TaskTableID.AsInteger(), 2);
    EXPECT_EQ(panel().SourceEdit->text(), "/a");
    EXPECT_FALSE(panel().cxDBCheckBox1->isChecked());
    EXPECT_EQ(panel().cxDBSpinEdit4->text(), "15");
    EXPECT_EQ(panel().cxDBSpinEdit1->text().trimmed(), ""); // no value: a blank edit
    EXPECT_TRUE(panel().isVisible());
    // The panel with the live controls lies exactly on the slot of the first record, the current
    // one.
    EXPECT_EQ(panel().geometry(), window->DBCtrlGrid->PanelRect(0));
    // Three panels share the grid's height.
    EXPECT_EQ(window->DBCtrlGrid->PanelRect(0).height() * 3,
              window->DBCtrlGrid->viewport()->height() / 3 * 3);
    // The settings controls are filled although the Tasks page is the one in front.
    EXPECT_EQ(settings().cxDBSpinEdit2->text(), "33");
    EXPECT_EQ(settings().cxDBTextEdit1->text(), "ocr.sh");
    EXPECT_TRUE(settings().cxDBCheckBox6->isChecked());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ConfigToolFixture, CommandBarHasThePicturesOnlyWithASeparatorBeforeAdd) {
    openTool();
    QList<QAction*> actions = window->dxBarManagerBar1->actions();
    // A separator is an action of its own in a QToolBar, so three commands give four entries.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0], window->acClose);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], window->acAdd);
    EXPECT_EQ(actions[3], window->acDelete);
    for (QAction* a : {window->acClose, window->acAdd, window->acDelete}) {
        EXPECT_TRUE(a->shortcut().isEmpty());
        EXPECT_FALSE(a->icon().isNull());
        // The button is made by the tool bar, not by the action, so it has to be asked for; only
        // the button knows whether text is shown beside the picture.
        auto* button = qobject_cast<QToolButton*>(window->dxBarManagerBar1->widgetForAction(a));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
    // These texts do not appear on the buttons, which show the icon only.
    EXPECT_EQ(window->acClose->text(), "acClose");
    EXPECT_EQ(window->acAdd->text(), "acAdd");
    EXPECT_EQ(window->acDelete->text(), "acDelete");
    EXPECT_FALSE(window->dxBarManagerBar1->isMovable());
    EXPECT_FALSE(window->dxBarManagerBar1->isFloatable());
}

TEST_F(ConfigToolFixture, ControlsFollowTheTabOrderOfThePanelAndOfTheSettingsPage) {
    addTask(true, "/a");
    openTool();
    TTaskPanel& p = panel();
    // The order here is the order of the Tab key. The length must equal the count given to
    // tabChain below, which stops after that many widgets.
    std::vector<QWidget*> expectedTasks = {
        p.cxDBCheckBox1, p.SourceEdit,    p.cxDBButtonEdit2, p.cxDBButtonEdit3,
        p.cxDBCheckBox3, p.cxDBCheckBox4, p.cxDBSpinEdit1,   p.BlankPageDBCheckBox,
        p.cxDBSpinEdit4, p.cxDBCheckBox2};
    std::vector<QWidget*> actual = tabChain(p.cxDBCheckBox1, 10);
    // Fatal, because the loop indexes both lists with the same i and needs them equally long.
    ASSERT_EQ(actual.size(), expectedTasks.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expectedTasks[i]) << "position " << i;

    window->cxPageControl->setCurrentIndex(1);
    TSettingsPage& s = settings();
    // The page form of the OCR program follows the check box it sits
    // beside; the runner's limits and the job history come after the fields
    // of old, then the groups, left before right.
    std::vector<QWidget*> expectedSettings = {
        s.cxDBCheckBox6, s.cxDBCheckBox7, s.cxDBSpinEdit2,  s.cxDBSpinEdit3,  s.cxDBTextEdit1,
        s.cxDBTextEdit2, s.cxDBTextEdit3, s.cxDBSpinEdit5,  s.cxDBSpinEdit6,  s.cxDBSpinEdit7,
        s.cxDBSpinEdit8, s.cxDBSpinEdit9, s.cxDBSpinEdit10, s.cxDBSpinEdit11, s.cxDBSpinEdit12};
    // 15 is the length of the list above; a control added to the page's tab order needs an entry
    // there and a higher count here.
    actual = tabChain(s.cxDBCheckBox6, 15);
    ASSERT_EQ(actual.size(), expectedSettings.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expectedSettings[i]) << "position " << i;
}

TEST_F(ConfigToolFixture, CaptionsLabelsAndTheToleranceTooltipAreTheGermanOnes) {
    addTask(true, "/a");
    openTool();
    TTaskPanel& p = panel();
    EXPECT_EQ(p.cxDBCheckBox1->text(), "Aktiver Task");
    EXPECT_EQ(p.cxLabel1->text(), "Quell Verzeichnis");
    EXPECT_EQ(p.cxLabel2->text(), "Ziel Verzeichnis");
    EXPECT_EQ(p.cxLabel3->text(), "Backup Verzeichnis");
    EXPECT_EQ(p.cxDBCheckBox3->text(), "PDF A1b");
    EXPECT_EQ(p.cxDBCheckBox4->text(), "PDF mit Text nur kopieren");
    EXPECT_EQ(p.cxLabel4->text(), "Mindestalter der Datei (min)");
    EXPECT_EQ(p.BlankPageDBCheckBox->text(), "Leerseiten entfernen ->");
    EXPECT_EQ(p.cxDBCheckBox2->text(), "Backup nach Datum organisieren");
    // The line break is part of the expected text: the tooltip has two lines.
    EXPECT_EQ(p.cxDBSpinEdit4->toolTip(), "Leerseiten Toleranz.\nKleiner Wert = wenig Toleranz");
    // The arrow of the check box points at the tolerance edit: nothing
    // lies between them.
    EXPECT_LE(p.BlankPageDBCheckBox->geometry().right(), p.cxDBSpinEdit4->geometry().left());
    TSettingsPage& s = settings();
    EXPECT_EQ(s.cxDBCheckBox6->text(), "Anderes OCR Programm verwenden");
    EXPECT_EQ(s.cxLabel5->text(), "Zeit Interval bis zum nächsten Lauf (Sec)");
    EXPECT_EQ(s.cxLabel6->text(), "Wartezeit bis zur nächsten Dateiverarbeitung (Sec)");
    EXPECT_EQ(s.cxLabel7->text(), "OCR Programm");
    EXPECT_EQ(s.cxLabel8->text(), "OCR Programm Verzeichnis");
    EXPECT_EQ(s.cxLabel9->text(),
              "OCR Programm Parameter: (Variablen {Source}, {Destination}, {Filename})");
    EXPECT_EQ(s.cxLabel10->text(), "Zeitlimit für das Rendern einer Seite (Sec, 0 = 120)");
    EXPECT_EQ(s.cxLabel11->text(),
              "Zeitlimit für einen OCR Lauf (Sec, 0 = 10 Min. und 1 Min. je Seite)");
    EXPECT_EQ(s.cxLabel12->text(), "Erledigte Jobs aufbewahren (Tage, 0 = unbegrenzt)");
    EXPECT_EQ(s.cxDBCheckBox7->text(), "Seiten in Originalauflösung übergeben");
    EXPECT_EQ(s.cxGroupBox1->title(), "Verarbeitung");
    EXPECT_EQ(s.cxLabel14->text(), "Renderzeit je Dokument (Sec, 0 = automatisch)");
    EXPECT_EQ(s.cxLabel15->text(), "Renderspeicher (MiB, 0 = automatisch)");
    EXPECT_EQ(s.cxGroupBox2->title(), "Mehrere Rechner");
    EXPECT_EQ(s.cxLabel16->text(), "Reste entfernen nach (Sec ohne Änderung)");
    EXPECT_EQ(s.cxLabel17->text(), "Frist zum Wiederverbinden (Sec)");
    // The tooltips of the new settings say what 0 means, or the default
    // where 0 is not allowed, and stand on the caption too.
    const std::pair<QWidget*, const char*> tips[] = {
        {s.cxDBCheckBox7, "Glyphon64 bekommt die Seiten immer so."},
        {s.cxDBSpinEdit9, "0 = automatisch: 60 Sec und 2 Sec je Seite"},
        {s.cxDBSpinEdit10, "0 = automatisch: 2048 MiB und 256 MiB je Prozessorkern."},
        {s.cxDBSpinEdit11, "Standard: 600 Sec."},
        {s.cxDBSpinEdit12, "2 × Zeit Interval bis zum nächsten Lauf + diesem Wert"},
        {s.cxLabel15, "0 = automatisch: 2048 MiB und 256 MiB je Prozessorkern."},
        {s.cxLabel17, "Standard: 30 Sec."}};
    // Only a fragment of each tooltip is compared, so the wording around it may vary. One fragment
    // holds a "×", hence the conversion from UTF-8. The object name in the message tells which
    // entry failed.
    for (const auto& [widget, tip] : tips)
        EXPECT_TRUE(widget->toolTip().contains(QString::fromUtf8(tip)))
            << widget->objectName().toStdString() << ": " << widget->toolTip().toStdString();
}

TEST_F(ConfigToolFixture, AnEmptyTaskTableShowsOneEmptyPanelWhoseFirstChangeStartsATask) {
    openTool();
    // A table that is open but empty still gets one panel to type into; a table that could not be
    // opened gets none, as UnopenableDatabase checks.
    EXPECT_EQ(window->DBCtrlGrid->PanelCount(), 1);
    EXPECT_TRUE(panel().isVisible());
    typeInto(panel().SourceEdit, "/neu");
    // Typing alone moves the table into the insert state; the new record is stored by the closing
    // below.
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Insert);
    EXPECT_EQ(panel().SourceEdit->text(), "/neu"); // the new record kept the typed key
    ASSERT_TRUE(window->close());
    EXPECT_EQ(storedTasks(), 1);
    EXPECT_EQ(sql("SELECT Source FROM Task").toString(), "/neu");
    // Only what was typed is stored: the untouched check box leaves Aktiv as NULL, not as 0.
    EXPECT_TRUE(sql("SELECT Aktiv FROM Task").isNull());
}

// One way to spoil a working database, with the single box the tool must then show. `damage` gets
// the root folder, the parent of Data.
struct BrokenDatabase {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits, as
    // GoogleTest demands.
    const char* name;
    std::function<void(const std::string& root)> damage;
    ShownBox::Kind kind;
    std::string text; // with {root} for the folder
};

// WithParamInterface adds GetParam to a fixture that is not itself parameterized, so the set-up of
// ConfigToolFixture is reused unchanged.
class UnopenableDatabase : public ConfigToolFixture,
                           public ::testing::WithParamInterface<BrokenDatabase> {};

TEST_P(UnopenableDatabase, GivesExactlyOneMessageAnEmptyWindowAndClosesWithoutAnother) {
    // The fixture has already made an intact database; the damage must be done before the tool
    // opens it.
    GetParam().damage(dir.root());
    openTool();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    std::string text = GetParam().text;
    // 6 is the length of "{root}". With the root /tmp/x the text becomes "Datenbankverzeichnis
    // /tmp/x/Data existiert nicht". A text without the mark, as for TaskTableMissing, stays as it
    // is.
    if (auto at = text.find("{root}"); at != std::string::npos)
        text.replace(at, 6, dir.root());
    EXPECT_EQ(dialogs.shown[0].kind, GetParam().kind);
    EXPECT_EQ(dialogs.shown[0].title, ApplicationTitle);
    EXPECT_EQ(dialogs.shown[0].text.toStdString(), text);
    EXPECT_EQ(window->DBCtrlGrid->PanelCount(), 0);
    EXPECT_FALSE(panel().isVisible());
    // Blank in both cases, even when only Task was dropped and the config table is still there.
    EXPECT_EQ(settings().cxDBTextEdit1->text(), "");
    EXPECT_EQ(settings().cxDBSpinEdit2->text().trimmed(), "");
    // Typing into a closed table changes nothing and says nothing.
    window->cxPageControl->setCurrentIndex(1);
    typeInto(settings().cxDBTextEdit1, "x");
    EXPECT_EQ(settings().cxDBTextEdit1->text(), "");
    EXPECT_TRUE(window->close());
    // Still the one box from the start: neither the typing nor the closing has added another.
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

// The two cases differ in the box: a missing folder is an error with the tool's own German text, a
// missing table a message in SQLite's words. The last argument names each test after its case, so
// a failure reads ".../NoDataFolder" instead of ".../0".
INSTANTIATE_TEST_SUITE_P(
    Failures, UnopenableDatabase,
    ::testing::Values(
        BrokenDatabase{"NoDataFolder",
                       [](const std::string& root) { std::filesystem::remove_all(root + "/Data"); },
                       ShownBox::Error, "Datenbankverzeichnis {root}/Data existiert nicht"},
        BrokenDatabase{"TaskTableMissing",
                       [](const std::string& root) { ExecSql(root, "DROP TABLE Task"); },
                       ShownBox::Message, "no such table: Task"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });
