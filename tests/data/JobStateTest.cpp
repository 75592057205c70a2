// The job table keeps states by name: rows written by any version must read
// back as the same state, and only a running job may change.
#include "shared/data/JobState.h"

#include <gtest/gtest.h>

TEST(JobState, NamesAreThoseTheTableKeepsAndOnlyARunningJobChanges) {
    const struct {
        JobState state;
        const char* name;
    } states[] = {{JobState::Running, "running"}, {JobState::Done, "done"},
                  {JobState::Failed, "failed"},   {JobState::Blank, "blank"},
                  {JobState::Copied, "copied"},   {JobState::Unreadable, "unreadable"}};
    for (const auto& s : states) {
        EXPECT_STREQ(JobStateName(s.state), s.name);
        EXPECT_EQ(JobStateFromName(s.name), s.state) << s.name;
        for (const auto& to : states)
            EXPECT_EQ(MayBecome(s.state, to.state),
                      s.state == JobState::Running &&
                          (to.state == JobState::Running || to.state == JobState::Done ||
                           to.state == JobState::Failed))
                << s.name << " -> " << to.name;
    }
    for (const char* unknown : {"", "Running", "queued"})
        EXPECT_FALSE(JobStateFromName(unknown).has_value()) << unknown;
    EXPECT_EQ(JobStateList({JobState::Done, JobState::Unreadable}), "'done', 'unreadable'");
}
