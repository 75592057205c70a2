// The page "Status" shows what `ScandorRun --status` prints, read again
// every few seconds while it shows, and leaves the window's own records and
// their pending edits alone.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "StatusPage.h"
#include "TaskPanel.h"

#include "runner/Status.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

namespace {

class StatusPage : public ConfigToolFixture {
  protected:
    void SetUp() override {
        ConfigToolFixture::SetUp();
        in = dir.mkdir("in");
        for (const char* name : {"a.pdf", "b.PDF", "notes.txt"})
            drop(name);
        ExecSql(dir.root(), QString("INSERT INTO Task (Aktiv, Source) VALUES (1, '%1');"
                                    "INSERT INTO Task (Aktiv, Source) VALUES (0, '/nowhere')")
                                .arg(QString::fromStdString(in)));
    }
    void drop(const char* name) {
        std::ofstream(in + "/" + name) << "%PDF-1.4\n";
        std::filesystem::last_write_time(in + "/" + name,
                                         std::filesystem::file_time_type::clock::now() - 2h);
    }
    // The jobs of the first task: one running, one failed today, one failed
    // two days ago (no longer counted). The tables exist once the tool has
    // connected.
    void addJobs() {
        const qint64 now = std::time(nullptr);
        ExecSql(dir.root(),
                QString("INSERT INTO Job (TaskID, Destination, State, Updated, LastError) VALUES "
                        "(1, '/out/running.pdf', 'running', %1, NULL),"
                        "(1, '/out/today.pdf', 'failed', %1, 'Glyphon64 endete mit Status 3'),"
                        "(1, '/out/old.pdf', 'failed', %2, 'lange her')")
                    .arg(now - 60)
                    .arg(now - 2 * 24 * 3600));
    }
    // What `ScandorRun --status` prints now.
    QString runnersFigures() {
        TDM reader(dir.root());
        const std::time_t now = std::time(nullptr);
        return QString::fromStdString(FormatStatus(CollectStatus(reader, now), now));
    }
    // Waits until the page shows the runner's figures of the moment.
    bool showsRunnersFigures(std::chrono::seconds timeout) {
        return QTest::qWaitFor([&] { return page().StatusText->toPlainText() == runnersFigures(); },
                               static_cast<int>(std::chrono::milliseconds(timeout).count()));
    }
    TStatusPage& page() const { return *window->cxTabSheet3; }
    std::string in;
};

} // namespace

TEST_F(StatusPage, ShowsTheRunnersFiguresAndReadsThemAgainWhileShown) {
    openTool();
    addJobs();
    EXPECT_EQ(window->cxPageControl->tabText(2), "Status");
    EXPECT_FALSE(page().RefreshTimer->isActive()); // not shown yet
    window->cxPageControl->setCurrentIndex(2);
    EXPECT_TRUE(page().RefreshTimer->isActive());
    EXPECT_LE(page().RefreshTimer->interval(), 10000);
    EXPECT_TRUE(page().StatusText->isReadOnly());
    ASSERT_TRUE(showsRunnersFigures(30s)) << page().StatusText->toPlainText().toStdString();
    const QString shown = page().StatusText->toPlainText();
    for (const char* part : {"/out/today.pdf", "Glyphon64 endete mit Status 3", "/nowhere"})
        EXPECT_TRUE(shown.contains(part)) << part;
    for (const char* part : {"/out/old.pdf", "notes.txt"})
        EXPECT_FALSE(shown.contains(part)) << part;

    // A file more, seen at a later refresh, without a hand on the window.
    drop("c.pdf");
    const QString before = page().StatusText->toPlainText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page().StatusText->toPlainText() != before; }, 60000));
    EXPECT_TRUE(showsRunnersFigures(30s)) << page().StatusText->toPlainText().toStdString();

    window->cxPageControl->setCurrentIndex(0);
    EXPECT_FALSE(page().RefreshTimer->isActive());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(StatusPage, ReadingTheFiguresLeavesTheWindowsPendingEditAlone) {
    openTool();
    typeInto(panel().SourceEdit, "/typed");
    leave(panel().SourceEdit);
    ASSERT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    window->cxPageControl->setCurrentIndex(2);
    ASSERT_TRUE(showsRunnersFigures(30s));
    page().Refresh();
    window->cxPageControl->setCurrentIndex(0);
    EXPECT_EQ(DM->TaskTable.State(), DataSetState::Edit);
    EXPECT_EQ(DM->TaskTableSource.AsString(), "/typed");
    EXPECT_EQ(panel().SourceEdit->text(), "/typed");
    // The page read the stored folder, the runner's view.
    EXPECT_FALSE(page().StatusText->toPlainText().contains("/typed"));
    ASSERT_TRUE(window->close());
    EXPECT_EQ(sql("SELECT Source FROM Task WHERE ID = 1").toString(), "/typed");
}

TEST_F(StatusPage, AFailureToReadIsShownOnThePageNotInABox) {
    openTool();
    ExecSql(dir.root(), "DROP TABLE Task");
    window->cxPageControl->setCurrentIndex(2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return page().StatusText->toPlainText().contains("no such table: Task"); }, 30000))
        << page().StatusText->toPlainText().toStdString();
    EXPECT_TRUE(dialogs.shown.empty());
}
