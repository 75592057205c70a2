#pragma once
// What became of a job of the table Job, and which way a job may go. The
// table keeps the state as its lower-case name ("running", "done", ...), so
// rows written by any version read alike. A job is born in one of the
// states; only a running or queued one changes: a running job is started
// again, waits for a place (queued), or ends done or failed; a queued one
// is started when a place is free, or ends failed when its task is gone.
// Nothing here throws.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

enum class JobState {
    Running,    // its program runs, or is to be started (again)
    Queued,     // its pages wait in the cache for a free place or a destination that takes them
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
    case JobState::Queued:
        return "queued";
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

// The start of the LastError of a queued job that waits for its destination
// (missing, not writable, full) rather than for a free place.
inline constexpr const char* WaitsForDestination = "waits for the destination: ";
// The same for a job whose OCR program cannot be started.
inline constexpr const char* WaitsForProgram = "waits for its program: ";
// The same for a job whose task is not active now.
inline constexpr const char* WaitsForTask = "waits for its task: ";
// The same for a job whose document could not be rendered again into the
// cache (no room there, a file of its own not written).
inline constexpr const char* WaitsForRendering = "waits for its rendering: ";

// The names as an SQL list ("'done', 'failed'"), for conditions on the
// column State.
std::string JobStateList(std::initializer_list<JobState> states);

// A job of this state is history: its document left the runner's hands.
// What stands for a file still in the source (unreadable) is not.
constexpr bool IsFinished(JobState state) {
    return state == JobState::Done || state == JobState::Failed || state == JobState::Blank ||
           state == JobState::Copied;
}

// A hand-off starts running; a file not handed on is recorded with its
// outcome at once. Only a running job can end done or failed, or wait.
// A document rendered ahead while every place is taken is born queued.
constexpr bool MayBeBornAs(JobState state) {
    return state != JobState::Done && state != JobState::Failed;
}

// A job still on its way: its cache files are needed, and it is somebody's.
constexpr bool IsOpen(JobState state) {
    return state == JobState::Running || state == JobState::Queued;
}

// A running job is started again, waits, or ends; a queued one waits on,
// is started, or ends failed (its task is gone: no program starts for it).
constexpr bool MayBecome(JobState from, JobState to) {
    switch (from) {
    case JobState::Running:
        return to == JobState::Running || to == JobState::Queued || to == JobState::Done ||
               to == JobState::Failed;
    case JobState::Queued:
        return to == JobState::Queued || to == JobState::Running || to == JobState::Failed;
    default:
        return false;
    }
}
