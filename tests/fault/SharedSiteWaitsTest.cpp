// The two waits of a site where runners share the folders: how long a
// temporary file must lie unwritten before it is a leftover, and how long a
// runner without its lock still counts alive. Both come from the config row
// and keep their defaults where the row has no usable value.
#include "TempFolder.h"
#include "TestDatabase.h"
#include "shared/data/Data.h"
#include "site/RunnerLiveness.h"
#include "site/SiteSettings.h"

#include <gtest/gtest.h>

TEST(SharedSiteWaits, ComeFromTheConfigRowAndKeepTheirDefaultsWithoutAUsableValue) {
    struct Case {
        const char* name;
        const char* assignment; // nothing: the row as a new database has it
        int quietSeconds, reconnectSeconds;
        long graceSeconds; // at WaitForNextRun 1
    } cases[] = {
        {"new database", nullptr, 600, 30, 32},
        {"no values (an upgraded row)",
         "\"LeftoverQuietSeconds\" = NULL, \"ReconnectSeconds\" = NULL", 600, 30, 32},
        {"zero", "\"LeftoverQuietSeconds\" = 0, \"ReconnectSeconds\" = 0", 600, 30, 32},
        {"negative", "\"LeftoverQuietSeconds\" = -5, \"ReconnectSeconds\" = -1", 600, 30, 32},
        {"short, as tests want them", "\"LeftoverQuietSeconds\" = 2, \"ReconnectSeconds\" = 1", 2,
         1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        CreateTestDatabase(folder.root());
        ExecSql(folder.root(), "UPDATE \"config\" SET \"WaitForNextRun\" = 1");
        if (c.assignment)
            ExecSql(folder.root(), QString("UPDATE \"config\" SET ") + c.assignment);
        TDM dm(folder.root());
        dm.OpenManyDataSet({&dm.ConfigTable});
        const RunnerSettings settings = ReadRunnerSettings(dm);
        EXPECT_EQ(settings.leftoverQuietSeconds, c.quietSeconds);
        EXPECT_EQ(settings.reconnectSeconds, c.reconnectSeconds);
        EXPECT_EQ(RunnerGraceSeconds(settings.waitForNextRun, settings.reconnectSeconds),
                  c.graceSeconds);
    }
}
