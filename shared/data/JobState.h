#pragma once
// What became of a job of the table Job, and which way a job may go. The
// table keeps the state as its lower-case name ("running", "done", ...), so
// rows written by any version read alike. A job is born in one of the
// states; only a running one changes: it is started again (running), or
// ends done or failed. Nothing here throws.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

enum class JobState {
    Running,    // its program runs, or is to be started (again)
    Done,       // the program wrote the searchable PDF
    Failed,     // every attempt failed; the original went to the destination
    Blank,      // nothing was left to read once the blank pages were removed
    Copied,     // a PDF that carries text, copied to the destination as it is
    Unreadable, // the source cannot be rendered; stands as long as the file
};

// The name the table keeps: "running", "done", "failed", "blank",
// "copied", "unreadable".
constexpr const char* JobStateName(JobState state) {
    switch (state) {
    case JobState::Running:
        return "running";
    case JobState::Done:
        return "done";
    case JobState::Failed:
        return "failed";
    case JobState::Blank:
        return "blank";
    case JobState::Copied:
        return "copied";
    case JobState::Unreadable:
        return "unreadable";
    }
    return "failed";
}

// The state of a name the table holds; nothing for a name of none.
std::optional<JobState> JobStateFromName(std::string_view name);

// The names as an SQL list ("'done', 'failed'"), for conditions on the
// column State.
std::string JobStateList(std::initializer_list<JobState> states);

// A job of this state is history: its document left the runner's hands.
// What stands for a file still in the source (unreadable) is not.
constexpr bool IsFinished(JobState state) {
    return state == JobState::Done || state == JobState::Failed || state == JobState::Blank ||
           state == JobState::Copied;
}

// Every state but the last two of a running job's life is one a job may be
// recorded in: a hand-off starts running, the rest are its outcome at once.
constexpr bool MayBeBornAs(JobState state) {
    return state != JobState::Done && state != JobState::Failed;
}

// Only a running job changes: it is started again, or it ends.
constexpr bool MayBecome(JobState from, JobState to) {
    return from == JobState::Running &&
           (to == JobState::Running || to == JobState::Done || to == JobState::Failed);
}
