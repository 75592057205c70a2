// The picture command renders the filled window to a PNG without a display
// and leaves the database as it was.
#include "ChildProcess.h"
#include "TempFolder.h"
#include "TestDatabase.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
std::string pictureCommand() {
    return ProgramDir() + "/ScandorConfigPicture";
}
} // namespace

TEST(PictureCommand, RendersTheFilledWindowToAPngAndWritesNothingToTheDatabase) {
    TempFolder dir;
    CreateTestDatabase(dir.root());
    // Two tasks are needed for the colour check below: one panel is drawn as current and the other
    // as not current.
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv, Source, BlankPageTol) VALUES (1, '/srv/in', 24);"
                        "INSERT INTO Task (Aktiv, Source) VALUES (0, '/srv/other')");
    std::string out = dir.path("window.png");
    // No display: the command must not need one.
    ChildProcess command(pictureCommand(), {dir.root(), out},
                         {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_EQ(command.wait(60s), 0) << command.output();
    QImage picture(QString::fromStdString(out));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(831, 509));
    // The current panel's light blue and the other panel's gray are there.
    bool current = false, other = false;
    // Every third pixel in both directions is enough to find a panel's background: 277 by 170
    // samples instead of 831 by 509 pixels.
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3) {
            QRgb pixel = picture.pixel(x, y);
            // Exact comparison works because PNG is lossless. qRgb() sets full opacity, so the
            // pixel must be opaque too.
            current = current || pixel == qRgb(0xd5, 0xe4, 0xf7);
            other = other || pixel == qRgb(0xe3, 0xe3, 0xe3);
        }
    EXPECT_TRUE(current);
    EXPECT_TRUE(other);
    // Both values are those from before the run: the two rows inserted above and the pause that
    // the test database starts with.
    EXPECT_EQ(QuerySql(dir.root(), "SELECT COUNT(*) FROM Task").toInt(), 2);
    EXPECT_EQ(QuerySql(dir.root(), "SELECT WaitForNextRun FROM config").toInt(), 10);
}

TEST(PictureCommand, FailsWithoutAPictureWhenTheDatabaseCannotBeRead) {
    TempFolder dir;
    std::string out = dir.path("window.png");
    // CreateTestDatabase() is left out on purpose, so the folder exists but has no Data folder in
    // it.
    ChildProcess command(pictureCommand(), {dir.root(), out}, {"QT_QPA_PLATFORM="});
    EXPECT_EQ(command.wait(60s), 1);
    EXPECT_NE(command.output().find("Database folder " + dir.root() + "/Data does not exist"),
              std::string::npos)
        << command.output();
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(PictureCommand, WrongArgumentsGiveTheUsage) {
    ChildProcess command(pictureCommand(), {"only-one"});
    // The exit codes differ by cause: 2 for wrong arguments, 1 for a database that cannot be read,
    // 0 for success.
    EXPECT_EQ(command.wait(60s), 2);
    EXPECT_NE(command.output().find("usage:"), std::string::npos);
}
