#pragma once
// The runner's parts in this process: a real database in a temporary
// folder, the data module on it, and the log lines captured in a file.
#include "runner/Coordination.h"
#include "runner/JobStore.h"
#include "runner/TaskContext.h"
#include "shared/data/Data.h"

#include "TempFolder.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

class RunnerFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the data module on the database (after the test filled it).
    void openDataModule();
    // The task row and settings row the data module stands on, as a pass
    // would read them, with `source` in place of the task's folder if given.
    TaskContext context(const std::string& source = {});
    // The log lines written so far, without their time stamps.
    std::vector<std::string> logMessages();

    TempFolder dir;
    std::unique_ptr<TDM> dm;
    LogSink log{stdout};
    TNotices notices;

  private:
    std::FILE* log_ = nullptr;
    // The job store and coordination a pass gives its steps, on the data
    // module's connection; made with the first context.
    std::unique_ptr<TSqlSession> sql_;
    std::unique_ptr<TJobStore> jobs_;
    std::unique_ptr<TCoordination> coordination_;
};

// Installs a copy of ScandorRun in `folder` (it finds the database beside
// its own file) and returns its path.
std::string InstallRunner(const std::string& folder);
