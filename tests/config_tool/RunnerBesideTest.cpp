// The real runner polls the same database every second while the tool
// saves twenty changes: every save goes through, the runner stays quiet
// apart from its normal lines, and it takes a saved change at its next pass.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "TaskPanel.h"

#include "ChildProcess.h"
#include "RunnerFixture.h"

#include <QTest>
#include <cctype>
#include <signal.h>

using namespace std::chrono_literals;

namespace {

// "dd/dd/dd dd:dd:dd: <message> ", the runner's line in the C locale.
// (Checked by hand: std::regex draws false warnings in the sanitizer build.)
bool splitStamped(const std::string& line, std::string& message) {
    static const std::string shape = "00/00/00 00:00:00: ";
    if (line.size() < shape.size() + 1 || line.back() != ' ')
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(line[i]))
                            : line[i] != shape[i])
            return false;
    message = line.substr(shape.size(), line.size() - shape.size() - 1);
    return true;
}

// The messages of the runner's output; a line without a time stamp (a
// "! " line of the data module, or anything else) goes to `unstamped`.
std::vector<std::string> runnerMessages(const std::string& output,
                                        std::vector<std::string>& unstamped) {
    std::vector<std::string> messages;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        std::string line = output.substr(start, end - start);
        std::string message;
        if (splitStamped(line, message))
            messages.push_back(message);
        else if (!line.empty())
            unstamped.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return messages;
}

} // namespace

TEST_F(ConfigToolFixture, TwentySavesBesideTheRunningRunnerAllArriveAndTheRunnerTakesThem) {
    std::string src = dir.mkdir("in"), dst = dir.mkdir("out"), bak = dir.mkdir("backup");
    std::string missing = dir.path("gone");
    for (int i = 0; i < 2; ++i)
        ExecSql(dir.root(), QString("INSERT INTO Task (Aktiv, Source, Destination, Backup) "
                                    "VALUES (1, '%1', '%2', '%3')")
                                .arg(QString::fromStdString(src), QString::fromStdString(dst),
                                     QString::fromStdString(bak)));
    ExecSql(dir.root(), "UPDATE config SET WaitForNextRun = 1");
    ChildProcess runner(InstallRunner(dir.root()), {}, {"LC_ALL=C", "LANG=C"});
    ASSERT_TRUE(runner.waitForOutput("Scandor Run", 30s)) << runner.output();
    openTool();

    // Nineteen changes of the file age, alternately on both tasks, each
    // saved by moving to the other task; the twentieth points the second
    // task at a missing folder.
    for (int i = 0; i < 20; ++i) {
        int task = i % 2;
        ASSERT_EQ(DM->TaskTable.RecNo(), task);
        if (i < 19)
            typeInto(panel().cxDBSpinEdit1, QString::number(100 + i));
        else
            typeInto(panel().SourceEdit, QString::fromStdString(missing));
        key(window->DBCtrlGrid, task == 0 ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();
        if (i < 19) {
            EXPECT_EQ(
                sql(QString("SELECT FileLiveTime FROM Task WHERE ID = %1").arg(task + 1)).toInt(),
                100 + i);
        }
        QTest::qWait(120); // spread the saves over several passes
    }
    EXPECT_EQ(sql("SELECT Source FROM Task WHERE ID = 2").toString().toStdString(), missing);
    EXPECT_EQ(sql("SELECT FileLiveTime FROM Task WHERE ID = 1").toInt(), 118);
    EXPECT_EQ(sql("SELECT FileLiveTime FROM Task WHERE ID = 2").toInt(), 117);

    std::string taken = "Source Directory missing:" + missing;
    EXPECT_TRUE(runner.waitForOutput(taken, 15s)) << runner.output();
    ASSERT_TRUE(window->close());
    runner.kill(SIGTERM);
    runner.wait(10s);

    std::vector<std::string> unstamped;
    std::vector<std::string> messages = runnerMessages(runner.output(), unstamped);
    EXPECT_TRUE(unstamped.empty()) << runner.output();
    std::vector<std::string> start = {"Vellmark Scandor PRO Console 3.4.0.1", "Start Console",
                                      "Connect DB", "Scandor Run"};
    ASSERT_GE(messages.size(), start.size() + 1) << runner.output();
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 4), start);
    // A runner stopped by SIGTERM ends with its closing line.
    if (messages.back() == "Scandor finish")
        messages.pop_back();
    // Installed without an OCR program, it says once that it takes no file.
    for (size_t i = start.size(); i < messages.size(); ++i)
        if (!messages[i].starts_with("File not exists, Glyphon64.exe: ")) {
            EXPECT_EQ(messages[i], taken) << runner.output();
        }
}
