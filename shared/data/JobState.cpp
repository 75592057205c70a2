/*
 * Turns state names back into states and lists them for SQL, both through JobStateName, so that
 * the spelling stays in one place.
 */
#include "shared/data/JobState.h"

std::optional<JobState> JobStateFromName(std::string_view name) {
    // A state left out of this list could be written but not read back.
    for (const JobState state :
         {JobState::Running, JobState::Queued, JobState::Done, JobState::Failed, JobState::Blank,
          JobState::Copied, JobState::Unreadable})
        if (name == JobStateName(state))
            return state;
    return std::nullopt;
}

std::string JobStateList(std::initializer_list<JobState> states) {
    std::string list;
    for (const JobState state : states) {
        if (!list.empty())
            list += ", ";
        list += std::string("'") + JobStateName(state) + "'";
    }
    return list;
}
