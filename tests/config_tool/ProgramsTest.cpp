// The two programs run for real: the picture command renders the filled
// window to a PNG without a display and leaves the database as it was; the
// tool opens the database beside its own file.
#include "ChildProcess.h"
#include "TempFolder.h"
#include "TestDatabase.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

using namespace std::chrono_literals;

namespace {
std::string pictureCommand() {
    return ProgramDir() + "/ScandorConfigPicture";
}
} // namespace

TEST(PictureCommand, RendersTheFilledWindowToAPngAndWritesNothingToTheDatabase) {
    TempFolder dir;
    CreateTestDatabase(dir.root());
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv, Source, BlankPageTol) VALUES (1, '/srv/in', 24);"
                        "INSERT INTO Task (Aktiv, Source) VALUES (0, '/srv/other')");
    std::string out = dir.path("window.png");
    std::string status = dir.path("status.png");
    // No display: the command must not need one.
    ChildProcess command(pictureCommand(), {dir.root(), out, status},
                         {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_EQ(command.wait(60s), 0) << command.output();
    QImage picture(QString::fromStdString(out));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(831, 509));
    // The current panel's light blue and the other panel's gray are there.
    bool current = false, other = false;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3) {
            QRgb pixel = picture.pixel(x, y);
            current = current || pixel == qRgb(0xd5, 0xe4, 0xf7);
            other = other || pixel == qRgb(0xe3, 0xe3, 0xe3);
        }
    EXPECT_TRUE(current);
    EXPECT_TRUE(other);
    // The page "Status": the same window, another page.
    QImage statusPicture(QString::fromStdString(status));
    ASSERT_FALSE(statusPicture.isNull());
    EXPECT_EQ(statusPicture.size(), QSize(831, 509));
    EXPECT_NE(statusPicture, picture);
    EXPECT_EQ(QuerySql(dir.root(), "SELECT COUNT(*) FROM Task").toInt(), 2);
    EXPECT_EQ(QuerySql(dir.root(), "SELECT WaitForNextRun FROM config").toInt(), 10);
}

TEST(PictureCommand, FailsWithoutAPictureWhenTheDatabaseCannotBeRead) {
    TempFolder dir;
    std::string out = dir.path("window.png");
    ChildProcess command(pictureCommand(), {dir.root(), out}, {"QT_QPA_PLATFORM="});
    EXPECT_EQ(command.wait(60s), 1);
    EXPECT_NE(command.output().find("Datenbankverzeichnis " + dir.root() + "/Data existiert nicht"),
              std::string::npos)
        << command.output();
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(PictureCommand, WrongArgumentsGiveTheUsage) {
    ChildProcess command(pictureCommand(), {"only-one"});
    EXPECT_EQ(command.wait(60s), 2);
    EXPECT_NE(command.output().find("usage:"), std::string::npos);
}

// Whether process `pid` holds `file` open.
bool holdsOpen(pid_t pid, const std::string& file) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error) == file)
            return true;
    return false;
}

TEST(ProgramStart, ScandorConfigOpensTheDatabaseBesideItsFileAndKeepsRunning) {
    TempFolder dir;
    CreateTestDatabase(dir.root());
    std::string program = dir.path("ScandorConfig");
    std::filesystem::copy_file(ProgramDir() + "/ScandorConfig", program);
    ChildProcess tool(program, {}, {"QT_QPA_PLATFORM=offscreen"});
    bool connected = false;
    for (int i = 0; i < 100 && !connected && tool.running(); ++i) {
        std::this_thread::sleep_for(100ms);
        connected = holdsOpen(tool.pid(), dir.path("Data/scandor.db"));
    }
    EXPECT_TRUE(connected) << tool.output();
    EXPECT_TRUE(tool.running()) << tool.output();
    tool.kill(SIGTERM);
    tool.wait(10s);
}
