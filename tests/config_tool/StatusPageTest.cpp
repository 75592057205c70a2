// The page "Status" shows the figures of `ScandorRun --status` in German,
// read again every few seconds while it shows, and leaves the window's own
// records and their pending edits alone.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "StatusPage.h"
#include "StatusReport.h"
#include "TaskPanel.h"

#include "site/Status.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

namespace {

// The status page is checked against figures that the test collects itself from the same database,
// through a data module of its own, CollectStatus and GermanStatusText. SetUp lays out files and
// two tasks; addJobs adds jobs once the tool has connected. Comparing with freshly collected
// figures tells whether the page is up to date, while the exact German wording is pinned
// separately, down to a last test that formats hand-filled structures without window or database.
class StatusPage : public ConfigToolFixture {
  protected:
    void SetUp() override {
        ConfigToolFixture::SetUp();
        in = dir.mkdir("in");
        // Two of the three are counted as waiting: the ending matches in either case, and
        // notes.txt is ignored.
        for (const char* name : {"a.pdf", "b.PDF", "notes.txt"})
            drop(name);
        // The first task is active and has real folders. The second is inactive and names a folder
        // outside the test's own, and is still expected on the page, with zero files.
        ExecSql(dir.root(),
                QString("INSERT INTO Task (Aktiv, Source, Destination, Backup) "
                        "VALUES (1, '%1', '%2', '%3');"
                        "INSERT INTO Task (Aktiv, Source) VALUES (0, '/nowhere')")
                    .arg(QString::fromStdString(in), QString::fromStdString(dir.mkdir("out")),
                         QString::fromStdString(dir.mkdir("backup"))));
        // The files are two hours old; the alarm for waiting files has a
        // test of its own.
        ExecSql(dir.root(), "UPDATE config SET WaitingAlarmMinutes = 0");
    }
    void drop(const char* name) {
        // The unnamed stream is closed at the end of this statement, so the content is written
        // before the time is set. The other way round, the write would make the file new again.
        std::ofstream(in + "/" + name) << "%PDF-1.4\n";
        std::filesystem::last_write_time(in + "/" + name,
                                         std::filesystem::file_time_type::clock::now() - 2h);
    }
    // The jobs of the first task: one running, one failed today, one failed
    // two days ago (no longer counted). The tables exist once the tool has
    // connected.
    void addJobs() {
        // All times hang on one reading of the clock. "%1" stands twice in the text and one arg
        // fills both, giving two jobs a minute old; "%2" is 2 * 24 * 3600 = 172800 seconds back,
        // outside the 24 hours that are counted.
        const qint64 now = std::time(nullptr);
        ExecSql(dir.root(),
                QString("INSERT INTO Job (TaskID, Destination, State, Updated, LastError) VALUES "
                        "(1, '/out/running.pdf', 'running', %1, NULL),"
                        "(1, '/out/today.pdf', 'failed', %1, 'Glyphon64 endete mit Status 3'),"
                        "(1, '/out/old.pdf', 'failed', %2, 'lange her')")
                    .arg(now - 60)
                    .arg(now - 2 * 24 * 3600));
    }
    // The runner's figures of the moment, as the page words them.
    QString runnersFigures() {
        // A separate data module reads what is stored, so edits pending in the window do not enter
        // the expected text.
        TDM reader(dir.root());
        const std::time_t now = std::time(nullptr);
        return GermanStatusText(CollectStatus(reader, now));
    }
    // Waits until the page shows the runner's figures of the moment.
    bool showsRunnersFigures(std::chrono::seconds timeout) {
        // The expected text is built anew at each try, because it contains ages in minutes that
        // move on while the test waits. qWaitFor keeps the event loop running, without which the
        // page's timer could not fire.
        return QTest::qWaitFor([&] { return page().StatusText->toPlainText() == runnersFigures(); },
                               static_cast<int>(std::chrono::milliseconds(timeout).count()));
    }
    // Valid only between openTool and the end of the window.
    TStatusPage& page() const { return *window->cxTabSheet3; }
    std::string in;
};

} // namespace

// First the wording is checked line by line, then a further file must appear through the timer
// alone.
TEST_F(StatusPage, ShowsTheRunnersFiguresAndReadsThemAgainWhileShown) {
    openTool();
    // The jobs are added before the page is first shown, so its first reading can already contain
    // them.
    addJobs();
    EXPECT_EQ(window->cxPageControl->tabText(2), "Status");
    EXPECT_FALSE(page().RefreshTimer->isActive()); // not shown yet
    window->cxPageControl->setCurrentIndex(2);
    EXPECT_TRUE(page().RefreshTimer->isActive());
    // The upper bound keeps several refreshes within the waiting times used below.
    EXPECT_LE(page().RefreshTimer->interval(), 10000);
    EXPECT_TRUE(page().StatusText->isReadOnly());
    ASSERT_TRUE(showsRunnersFigures(30s)) << page().StatusText->toPlainText().toStdString();
    const QStringList lines = page().StatusText->toPlainText().split('\n');
    // The lines are indexed from 0 to 4 below. The text ends with a newline, so splitting gives an
    // empty entry more, hence "at least".
    ASSERT_GE(lines.size(), 5) << lines.join('\n').toStdString();
    const QString task1 =
        QString("Task 1 %1: 2 Dateien warten, die älteste seit ").arg(QString::fromStdString(in));
    // The age in minutes depends on how long the test has been running, so the line is checked
    // from both ends and the number between is left open.
    EXPECT_TRUE(lines[0].startsWith(task1)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" min, 1 OCR-Job läuft, 1 fehlgeschlagen in 24 h"))
        << lines[0].toStdString();
    // The failed job of today is listed with its error; the one from two days ago is missing from
    // the list and from the count.
    EXPECT_EQ(lines[1], "  fehlgeschlagen: /out/today.pdf: Glyphon64 endete mit Status 3");
    EXPECT_EQ(lines[2], "Task 2 (inaktiv) /nowhere: 0 Dateien warten, 0 OCR-Jobs laufen, 0 "
                        "fehlgeschlagen in 24 h");
    EXPECT_EQ(lines[3], "Runner: keiner aktiv");
    EXPECT_EQ(lines[4], "Status: ACHTUNG");
    const QString shown = lines.join('\n');
    for (const char* part : {"/out/old.pdf", "notes.txt"})
        EXPECT_FALSE(shown.contains(part)) << part;

    // A file more, seen at a later refresh, without a hand on the window.
    drop("c.pdf");
    // Taken after the file was dropped. Nothing below calls Refresh, so a change can come only
    // from the timer.
    const QString before = page().StatusText->toPlainText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page().StatusText->toPlainText() != before; }, 60000));
    // The text may already have changed because a minute went by, so the full figures are awaited
    // as well.
    EXPECT_TRUE(showsRunnersFigures(30s)) << page().StatusText->toPlainText().toStdString();

    window->cxPageControl->setCurrentIndex(0);
    // Leaving the page stops the reading.
    EXPECT_FALSE(page().RefreshTimer->isActive());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The edit is left but not stored, so it lives in the window's record while the page reads the
// same table. State, field and edit must all survive that.
TEST_F(StatusPage, ReadingTheFiguresLeavesTheWindowsPendingEditAlone) {
    openTool();
    typeInto(panel().SourceEdit, "/typed");
    leave(panel().SourceEdit);
    ASSERT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    window->cxPageControl->setCurrentIndex(2);
    ASSERT_TRUE(showsRunnersFigures(30s));
    // One more reading for certain, whatever the timer has done so far.
    page().Refresh();
    window->cxPageControl->setCurrentIndex(0);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    EXPECT_EQ(DM->TaskTableSource.AsString(), "/typed");
    EXPECT_EQ(panel().SourceEdit->text(), "/typed");
    // The page read the stored folder, the runner's view.
    EXPECT_FALSE(page().StatusText->toPlainText().contains("/typed"));
    // The pending edit can still be saved after the page has read the table.
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT Source FROM Task WHERE ID = 1").toString(), "/typed");
}

TEST_F(StatusPage, AFailureToReadIsShownOnThePageNotInABox) {
    openTool();
    // Dropped after the opening, since a table missing at the start would bring up the window's
    // own message box.
    ExecSql(dir.root(), "DROP TABLE Task");
    window->cxPageControl->setCurrentIndex(2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return page().StatusText->toPlainText().contains("no such table: Task"); }, 30000))
        << page().StatusText->toPlainText().toStdString();
    EXPECT_TRUE(dialogs.shown.empty());
}

// Every optional part of the text is filled at least once here, and left at zero in other tasks.
TEST(StatusReport, SaysEveryFigureOfTheRunnerInGerman) {
    // A fixed moment; all other times are offsets from it.
    const std::time_t now = 1'800'000'000;
    TServiceStatus status;
    TTaskStatus task;
    task.id = 3;
    // The line break comes out as a visible "\n", so one task's folder cannot spread over two
    // lines.
    task.source = "/scan/in\nzwei";
    task.active = true;
    task.filesWaiting = 1;
    task.oldestMinutes = 7;
    task.jobsRunning = 2;
    task.jobsOverdue = 1;
    task.failedLastDay = {{"/out/a.pdf", "Status 3", now - 60}};
    task.blankLastDay = 1;
    task.unreadable = {{"/scan/in/kaputt.pdf", "kein PDF", now - 60}};
    task.problems = {{TaskProblemKind::FolderAccess, "Backup folder not writable: /b"},
                     {TaskProblemKind::UnreadableFile, "Not a regular file, never read: /l.pdf"}};
    status.tasks.push_back(task);
    TTaskStatus skipped;
    skipped.id = 4;
    skipped.source = "/in";
    skipped.active = true;
    skipped.problems = {{TaskProblemKind::MissingFolder, "Destination folder missing: /out"}};
    // The list holds a copy, so the same variable can be changed and added again as task 5.
    status.tasks.push_back(skipped);
    skipped.id = 5;
    skipped.problems = {{TaskProblemKind::FolderAlias, "Backup folder is the source folder"}};
    status.tasks.push_back(skipped);
    // The time since a pass comes from the database's clock; scan-1's own
    // clock is ten minutes behind.
    status.runners = {{"scan-1", 4711, now - 612, 12, false, {}},
                      {"scan-2", 815, 0, 0, true, {}},
                      {"scan-3", 9, now - 900, 900, true, {}}};
    // Set by hand: the formatter words this flag and the test does not rely on how it is worked
    // out.
    status.healthy = false;
    // Dates are shown in local time. Formatting them here in the same way lets the test pass in
    // any time zone.
    const auto at = [](std::time_t when) {
        return QDateTime::fromSecsSinceEpoch(when).toString("dd.MM.yyyy HH:mm:ss");
    };
    const QString passed = at(now - 612);
    const QString late = at(now - 900);
    // One file "wartet", zero files "warten": singular and plural are both covered. The overdue,
    // blank-page and unreadable parts appear only for task 3, whose counts are not zero. Its
    // detail lines come in the order problems, unreadable files, failed jobs.
    EXPECT_EQ(GermanStatusText(status).toStdString(),
              "Task 3 /scan/in\\nzwei: 1 Datei wartet, die älteste seit 7 min, 2 OCR-Jobs laufen "
              "(1 über ihrer Zeit), 1 fehlgeschlagen in 24 h, 1 Dokument nur aus Leerseiten, 1 "
              "Datei nicht lesbar\n"
              "  Problem: Verzeichnis nicht nutzbar: Backup folder not writable: /b\n"
              "  Problem: Datei wird nie gelesen: Not a regular file, never read: /l.pdf\n"
              "  nicht lesbar: /scan/in/kaputt.pdf: kein PDF\n"
              "  fehlgeschlagen: /out/a.pdf: Status 3\n"
              "Task 4 /in: 0 Dateien warten, 0 OCR-Jobs laufen, 0 fehlgeschlagen in 24 h\n"
              "  Problem: Verzeichnis fehlt, der Task wird übersprungen: Destination folder "
              "missing: /out\n"
              "Task 5 /in: 0 Dateien warten, 0 OCR-Jobs laufen, 0 fehlgeschlagen in 24 h\n"
              "  Problem: Zwei Verzeichnisse des Tasks sind dasselbe, der Task wird übersprungen: "
              "Backup folder is the source folder\n"
              "Runner: scan-1 PID 4711, letzter Lauf " +
                  passed.toStdString() +
                  " (vor 12 s)\n"
                  "Runner: scan-2 PID 815, letzter Lauf noch keiner\n"
                  "Runner: scan-3 PID 9, letzter Lauf " +
                  late.toStdString() +
                  " (vor 900 s), verspätet\n"
                  "Status: ACHTUNG\n");
    // A status with nothing filled in has no tasks and no runners, and it counts as healthy.
    status = TServiceStatus{};
    EXPECT_EQ(GermanStatusText(status), "Runner: keiner aktiv\nStatus: OK\n");
}
