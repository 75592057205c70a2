// The tool ended from outside (SIGTERM, SIGHUP, SIGINT: a shutdown, a
// logout without a session manager, Ctrl+C) saves what is pending as its
// close does, and ends even when that save fails. A real process of the
// tool, with edits typed into it and not yet left.
#include "ChildProcess.h"
#include "TempFolder.h"
#include "TestDatabase.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class StopSignal : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        CreateTestDatabase(dir.root());
        ExecSql(dir.root(), "INSERT INTO Task (Aktiv, Source) VALUES (1, '/old')");
        program = dir.path("config_tool_typing_child");
        std::filesystem::copy_file(ProgramDir() + "/config_tool_typing_child", program);
    }
    // Starts the tool, waits for its typed edits (or for `awaited` in its
    // output), then sends `signal`.
    int stopWith(int signal, std::string& output, const std::string& awaited = "ready",
                 std::vector<std::string> arguments = {"/typed/by/hand", "77"}) {
        ChildProcess tool(program, arguments, {"QT_QPA_PLATFORM=offscreen"});
        if (!tool.waitForOutput(awaited, 120s)) {
            output = tool.output();
            ADD_FAILURE() << "the tool did not come up";
            return -1;
        }
        tool.kill(signal);
        int status = tool.wait(120s);
        output = tool.output();
        return status;
    }
    QVariant sql(const char* query) { return QuerySql(dir.root(), query); }
    TempFolder dir;
    std::string program;
};

} // namespace

TEST_P(StopSignal, SavesThePendingTaskAndSettingsAndEndsWithZero) {
    std::string output;
    EXPECT_EQ(stopWith(GetParam(), output), 0) << output;
    EXPECT_EQ(sql("SELECT Source FROM Task").toString(), "/typed/by/hand") << output;
    EXPECT_EQ(sql("SELECT WaitForNextRun FROM config").toInt(), 77) << output;
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Task").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& signal) {
                             return signal.param == SIGTERM  ? "SIGTERM"
                                    : signal.param == SIGHUP ? "SIGHUP"
                                                             : "SIGINT";
                         });

TEST_F(StopSignal, AFailingSaveIsWrittenToStandardErrorAndTheToolStillEnds) {
    // One statement: ExecSql would split the trigger's body at its ';'.
    QuerySql(dir.root(), "CREATE TRIGGER refuse BEFORE UPDATE ON Task BEGIN "
                         "SELECT RAISE(ABORT, 'Task gesperrt'); END");
    std::string output;
    EXPECT_EQ(stopWith(SIGTERM, output), 1) << output;
    EXPECT_NE(output.find("Task gesperrt"), std::string::npos) << output;
    EXPECT_EQ(sql("SELECT Source FROM Task").toString(), "/old");
    // The steps stop at the failing save: the settings after it stay unsaved.
    EXPECT_EQ(sql("SELECT WaitForNextRun FROM config").toInt(), 10);
}

TEST_F(StopSignal, EndsWhileTheDeleteQuestionWaitsAsIfAnsweredNoAndSavesWhatIsPending) {
    std::string output;
    EXPECT_EQ(stopWith(SIGTERM, output, "box: Möchten Sie diesen Task löschen?",
                       {"/typed/by/hand", "77", "--ask-delete"}),
              0)
        << output;
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Task").toInt(), 1) << output;
    EXPECT_EQ(sql("SELECT Source FROM Task").toString(), "/typed/by/hand") << output;
    EXPECT_EQ(sql("SELECT WaitForNextRun FROM config").toInt(), 77) << output;
}

TEST_F(StopSignal, EndsWhileTheStartUpErrorBoxWaitsAndTouchesNothing) {
    // No database beside this copy: the start-up error box shows.
    TempFolder lonely;
    program = lonely.path("config_tool_typing_child");
    std::filesystem::copy_file(ProgramDir() + "/config_tool_typing_child", program);
    for (int signal : {SIGTERM, SIGHUP}) {
        std::string output;
        EXPECT_EQ(stopWith(signal, output, "box: Datenbankverzeichnis"), 0) << output;
        EXPECT_EQ(output.find("ready"), std::string::npos) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(lonely.path("Data")));
}
