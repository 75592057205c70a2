// Values the runner can live with: the pauses and the file age stay within
// their limits, and a task saved with its destination or backup folder in
// its source folder's place is pointed out (the runner skips it) but saved.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "SettingsPage.h"
#include "TaskPanel.h"

#include <QTabWidget>
#include <QTest>
#include <filesystem>

TEST_F(ConfigToolFixture, PausesAndFileAgeAreCorrectedToTheNearerLimitWhenTheirEditIsLeft) {
    // The file age belongs to a task, so its edit needs a record to work on.
    addTask(true, "/t1");
    openTool();
    struct Case {
        int page;
        TDBSpinEdit* edit;
        TField* field;
        const char* typed;
        int stored;
    };
    TDBSpinEdit* run = settings().cxDBSpinEdit2;
    TDBSpinEdit* file = settings().cxDBSpinEdit3;
    TDBSpinEdit* age = panel().cxDBSpinEdit1;
    TField* runField = &DM->ConfigTableWaitForNextRun;
    TField* fileField = &DM->ConfigTableWaitFoNextFile;
    TField* ageField = &DM->TaskTableFileLiveTime;
    // Each group tries the limits themselves and the values next to them: the pause between runs
    // goes from 1 to 86400, so 0 becomes 1 and 86401 becomes 86400. The rows share one window and
    // run in order. The last row of a group leaves its maximum behind, which the stored values
    // 3600 and 10080 at the end rely on.
    const Case cases[] = {
        {1, run, runField, "0", 1},         {1, run, runField, "-5", 1},
        {1, run, runField, "1", 1},         {1, run, runField, "86400", 86400},
        {1, run, runField, "86401", 86400}, {1, run, runField, "999999", 86400},
        {1, file, fileField, "-1", 0},      {1, file, fileField, "0", 0},
        {1, file, fileField, "3600", 3600}, {1, file, fileField, "3601", 3600},
        {0, age, ageField, "-1", 0},        {0, age, ageField, "0", 0},
        {0, age, ageField, "10080", 10080}, {0, age, ageField, "10081", 10080},
    };
    for (const Case& c : cases) {
        window->cxPageControl->setCurrentIndex(c.page);
        typeInto(c.edit, c.typed);
        leave(c.edit);
        const std::string what = c.edit->objectName().toStdString() + " typed " + c.typed;
        // Field and edit are checked separately: the corrected value must reach the record and
        // also replace the typed text on the screen.
        EXPECT_EQ(c.field->AsInteger(), c.stored) << what;
        EXPECT_EQ(c.edit->text(), QString::number(c.stored)) << what;
    }
    // The buttons stop at the limits: no pause of 0 seconds by stepping.
    window->cxPageControl->setCurrentIndex(1);
    typeInto(run, "1");
    key(run, Qt::Key_Down);
    key(run, Qt::Key_PageDown);
    EXPECT_EQ(run->value(), 1);
    // The pauses are settings, so the database is read only after closing. The 1 expected there
    // comes from the stepping above, not from the table of cases.
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT WaitForNextRun FROM config").toInt(), 1);
    EXPECT_EQ(sql("SELECT WaitFoNextFile FROM config").toInt(), 3600);
    EXPECT_EQ(sql("SELECT FileLiveTime FROM Task").toInt(), 10080);
}

namespace {

// The folders typed into the first task and the warning they should cause.
struct AliasCase {
    const char* name;
    // Paths below the test folder; "in" is the source.
    const char* destination;
    const char* backup;
    bool warned;
    // Selects between the two warning texts and matters only when warned is true. The default lets
    // the other cases leave it out.
    bool destinationIsBackup = false; // warned of that, not of the source
};

class FolderAlias : public ConfigToolFixture, public ::testing::WithParamInterface<AliasCase> {
  protected:
    void SetUp() override {
        // This override replaces the base version, so the base setup has to be called explicitly,
        // before the database is filled.
        ConfigToolFixture::SetUp();
        for (const char* folder : {"in", "out", "backup", "other"})
            dir.mkdir(folder);
        // A second name for the source folder. Its path shares no spelling with "in", so only
        // resolving the link shows that both are the same place.
        std::filesystem::create_directory_symlink(dir.path("in"), dir.path("link-to-in"));
        // The first task starts with three different folders, so a warning can come only from what
        // the test types. The second task gives the Down key somewhere to go.
        ExecSql(dir.root(), QString("INSERT INTO Task (Aktiv, Source, Destination, Backup) "
                                    "VALUES (1, '%1', '%2', '%3');"
                                    "INSERT INTO Task (Aktiv, Source) VALUES (1, '/second')")
                                .arg(at("in"), at("out"), at("backup")));
    }
    QString at(const char* relative) const {
        // An empty relative path gives a null QString instead of the test folder itself; it
        // compares equal to an empty text.
        return relative[0] ? QString::fromStdString(dir.path(relative)) : QString();
    }
    std::vector<ShownBox> warnings() const {
        std::vector<ShownBox> result;
        for (const auto& box : dialogs.shown)
            if (box.kind == ShownBox::Warning)
                result.push_back(box);
        return result;
    }
    void typeFolders(const AliasCase& c) {
        typeInto(panel().cxDBButtonEdit2, at(c.destination));
        typeInto(panel().cxDBButtonEdit3, at(c.backup));
    }
    void expectOutcome(const AliasCase& c) {
        // ASSERT protects the access to warnings()[0] below. In a helper it ends only the helper
        // and not the test, so callers use expectOutcome() as their last step.
        ASSERT_EQ(warnings().size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(warnings()[0].title, "Warnung");
            EXPECT_EQ(warnings()[0].text,
                      QString(c.destinationIsBackup
                                  ? "Das Ziel Verzeichnis des Tasks 1 ist sein Backup Verzeichnis."
                                  : "Das Ziel- oder Backup Verzeichnis des Tasks 1 ist sein Quell "
                                    "Verzeichnis.") +
                          "\nDer Task ist gespeichert, wird aber vom Runner übersprungen, bis die "
                          "Verzeichnisse verschieden sind.");
        }
        // Saved either way.
        EXPECT_EQ(sql("SELECT Destination FROM Task WHERE ID = 1").toString(), at(c.destination));
        // Folders are compared as typed: "other/../in/." must be stored in that spelling and not
        // as the resolved path.
        EXPECT_EQ(sql("SELECT Backup FROM Task WHERE ID = 1").toString(), at(c.backup));
        EXPECT_TRUE(dialogs.errors().empty());
    }
};

} // namespace

TEST_P(FolderAlias, LeavingTheTaskForAnotherWarnsOfASourceInTwoPlacesAndSavesIt) {
    const AliasCase& c = GetParam();
    openTool();
    typeFolders(c);
    // Moving to the other record is what saves the edited task. RecNo() counts from 0, so 1 is the
    // second task.
    key(window->DBCtrlGrid, Qt::Key_Down);
    EXPECT_EQ(DM->TaskTable.RecNo(), 1);
    expectOutcome(c);
}

TEST_P(FolderAlias, ClosingTheWindowOnTheTaskWarnsAndSavesItToo) {
    const AliasCase& c = GetParam();
    openTool();
    typeFolders(c);
    // The warning must not hold the window open: close() has to succeed although the folders
    // coincide.
    ASSERT_TRUE(window->close());
    expectOutcome(c);
}

// Each row runs in both tests above. The paths cover equal text, another spelling and a link:
// "other/../in/." goes into "other", back out and into "in", so it is the source again. The row
// names become part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderAlias,
    ::testing::Values(AliasCase{"DestinationIsSource", "in", "backup", true},
                      AliasCase{"BackupIsSource", "out", "in", true},
                      AliasCase{"BackupIsSourceSpeltOtherwise", "out", "other/../in/.", true},
                      AliasCase{"DestinationIsALinkToSource", "link-to-in", "backup", true},
                      AliasCase{"DestinationIsBackup", "backup", "backup/.", true, true},
                      AliasCase{"AllDifferent", "other", "backup", false},
                      AliasCase{"EmptyFolders", "", "", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ConfigToolFixture, AStoredTaskWithTheSourceTwiceIsNotPointedOutWhenOnlyBrowsedPast) {
    std::string in = dir.mkdir("in");
    ExecSql(dir.root(), QString("INSERT INTO Task (Aktiv, Source, Destination, Backup) "
                                "VALUES (1, '%1', '%1', '%1'); INSERT INTO Task (Aktiv) VALUES (0)")
                            .arg(QString::fromStdString(in)));
    openTool();
    // Nothing is typed, so leaving the task has no change to save and gives no warning, although
    // all three of its folders are the same.
    key(window->DBCtrlGrid, Qt::Key_Down);
    key(window->DBCtrlGrid, Qt::Key_Up);
    EXPECT_TRUE(dialogs.shown.empty());
}
