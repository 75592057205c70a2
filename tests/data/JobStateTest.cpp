// The job table keeps states by name: rows written by any version must read
// back as the same state, and only an open job (running or queued) changes;
// only a running one ends done, a queued one fails only (its task is gone).
#include "shared/data/JobState.h"

#include <gtest/gtest.h>

TEST(JobState, NamesAreThoseTheTableKeepsAndOnlyAnOpenJobChanges) {
    const struct {
        JobState state;
        const char* name;
    } states[] = {{JobState::Running, "running"},
                  {JobState::Queued, "queued"},
                  {JobState::Done, "done"},
                  {JobState::Failed, "failed"},
                  {JobState::Blank, "blank"},
                  {JobState::Copied, "copied"},
                  {JobState::Unreadable, "unreadable"}};
    for (const auto& s : states) {
        EXPECT_STREQ(JobStateName(s.state), s.name);
        EXPECT_EQ(JobStateFromName(s.name), s.state) << s.name;
        for (const auto& to : states) {
            const bool ends = to.state == JobState::Done || to.state == JobState::Failed;
            const bool goesOn = to.state == JobState::Running || to.state == JobState::Queued;
            EXPECT_EQ(MayBecome(s.state, to.state),
                      (s.state == JobState::Running && (goesOn || ends)) ||
                          (s.state == JobState::Queued && (goesOn || to.state == JobState::Failed)))
                << s.name << " -> " << to.name;
        }
    }
    for (const char* unknown : {"", "Running", "waiting"})
        EXPECT_FALSE(JobStateFromName(unknown).has_value()) << unknown;
    EXPECT_EQ(JobStateList({JobState::Done, JobState::Unreadable}), "'done', 'unreadable'");
}
