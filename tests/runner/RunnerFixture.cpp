/*
 * Runs the runner's parts inside the test process against a fresh database, with the log going to
 * a temporary file. SetUp creates the database but opens nothing, so a test fills it, calls
 * openDataModule, and only then context, which reads its settings through dm.
 */
#include "RunnerFixture.h"

#include "ChildProcess.h"

#include <filesystem>

void RunnerFixture::SetUp() {
    ConsoleMode = true;
    CreateTestDatabase(dir.root());
    log_ = std::tmpfile();
    log = LogSink(log_);
}

void RunnerFixture::TearDown() {
    // Reverse order of construction: the store and coordination are built on the session, and the
    // session on dm's connection.
    coordination_.reset();
    jobs_.reset();
    sql_.reset();
    dm.reset();
    log = LogSink(stdout);
    std::fclose(log_);
    ConsoleMode = false;
}

void RunnerFixture::openDataModule() {
    // The next context() then builds these three anew on the new module's connection.
    coordination_.reset();
    jobs_.reset();
    sql_.reset();
    dm = std::make_unique<TDM>(dir.root());
}

TaskContext RunnerFixture::context(const std::string& source) {
    TaskSettings task = ReadTaskSettings(*dm);
    if (!source.empty())
        task.source = source;
    if (!sql_) {
        sql_ = std::make_unique<TSqlSession>(dm->myDatabase.ConnectionName());
        jobs_ = std::make_unique<TJobStore>(*sql_);
        coordination_ = std::make_unique<TCoordination>(*sql_, log, notices);
    }
    return TaskContext{task,   ReadRunnerSettings(*dm), dir.path("cache"), log, notices,
                       *jobs_, *coordination_};
}

std::vector<std::string> RunnerFixture::logMessages() {
    std::fflush(log_);
    std::rewind(log_);
    std::vector<std::string> lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, log_)) {
        std::string line = buffer;
        // With "D T: Hi \n", sep is 3 and the size 9, so substr(5, 2) gives "Hi".
        auto sep = line.find(": ");
        // "<date> <time>: <message> \n"
        lines.push_back(sep == std::string::npos ? line
                                                 : line.substr(sep + 2, line.size() - sep - 4));
    }
    // Reading moved the shared file position; later log lines must append.
    std::fseek(log_, 0, SEEK_END);
    return lines;
}

std::string InstallRunner(const std::string& folder) {
    // The runner renders in its rendering program beside it.
    for (const char* program : {"ScandorRun", "ScandorRender"})
        std::filesystem::copy_file(ProgramDir() + "/" + program, folder + "/" + program,
                                   std::filesystem::copy_options::overwrite_existing);
    return folder + "/ScandorRun";
}
