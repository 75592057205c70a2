/*
 * Turns a status that has already been read into one text document of metrics, held in memory and
 * returned as a string. Both entry points start with the same three general families; the normal
 * one then adds the pause, the per-task and the per-runner families, while the failure one stops
 * there. All of them append to one Exposition, which remembers the family opened last, so each
 * family has to be opened before its samples and finished before the next one starts. That is why
 * the tasks are walked once per family instead of once overall.
 */
#include "runner/StatusPrometheus.h"

#include "shared/VisibleText.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Labels = std::vector<std::pair<const char*, std::string>>;

// Writes metric families one after the other, as the format requires: one
// HELP and one TYPE line, then every sample of that family.
class Exposition {
  public:
    // Opens a family and makes its name the one that later sample() calls write. The help text
    // goes out unescaped, so it must hold no line break or backslash.
    void family(const char* name, const char* help) {
        name_ = name;
        text_ += std::string("# HELP ") + name + " " + help + "\n";
        text_ += std::string("# TYPE ") + name + " gauge\n";
    }
    // Appends one line for the open family. With scandor_task_files_waiting open, the label task
    // "3" and the value 5 give scandor_task_files_waiting{task="3"} 5; without labels the braces
    // are left out.
    void sample(const Labels& labels, std::int64_t value) {
        text_ += name_;
        if (!labels.empty()) {
            text_ += '{';
            for (std::size_t i = 0; i < labels.size(); ++i) {
                if (i > 0)
                    text_ += ',';
                text_ += labels[i].first;
                text_ += "=\"" + labelValue(labels[i].second) + "\"";
            }
            text_ += '}';
        }
        // std::to_string of an integer does not depend on the locale.
        text_ += " " + std::to_string(value) + "\n";
    }
    const std::string& text() const { return text_; }

  private:
    // Escaping runs after VisibleText, so each backslash in its result is doubled as well. A value
    // C:\in "a" that VisibleText leaves alone comes out as C:\\in \"a\".
    static std::string labelValue(const std::string& bytes) {
        std::string out;
        for (char c : VisibleText(bytes)) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '"')
                out += "\\\"";
            else if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        return out;
    }

    // Name of the family opened last; empty until the first family() call.
    std::string name_;
    std::string text_;
};

// Shared by both entry points, so these families keep the same names and help texts whether or not
// the database could be read.
void writeStatus(Exposition& out, bool ok, bool up, std::time_t now) {
    out.family("scandor_status_ok",
               "1 when ScandorRun --status reports OK, 0 when it reports ATTENTION.");
    out.sample({}, ok ? 1 : 0);
    out.family("scandor_status_up", "1 when the database could be read, 0 when not (then "
                                    "scandor_status_ok is 0 and no task or runner is listed).");
    out.sample({}, up ? 1 : 0);
    out.family("scandor_status_time_seconds", "When the status was read, in Unix seconds.");
    out.sample({}, now);
}

void writeTasks(Exposition& out, const std::vector<TTaskStatus>& tasks) {
    // Writes one whole family with a sample per task, its value taken by the given function.
    // Without tasks only the HELP and TYPE lines appear.
    const auto each = [&](const char* name, const char* help,
                          const std::function<std::int64_t(const TTaskStatus&)>& value) {
        out.family(name, help);
        for (const auto& task : tasks)
            out.sample({{"task", std::to_string(task.id)}}, value(task));
    };
    // The source path is a label here only; the other families carry just the task ID, by which a
    // query can join them to this one.
    out.family("scandor_task_info", "Always 1; names the source folder of each task.");
    for (const auto& task : tasks)
        out.sample({{"task", std::to_string(task.id)}, {"source", task.source}}, 1);
    each("scandor_task_active", "1 when the task is active.",
         [](const TTaskStatus& t) { return t.active ? 1 : 0; });
    each("scandor_task_removed",
         "1 for a task that has been removed while jobs of it were open or failed in the last "
         "24 hours.",
         [](const TTaskStatus& t) { return t.removed ? 1 : 0; });
    each("scandor_task_files_waiting", "PDF files waiting in the source folder.",
         [](const TTaskStatus& t) { return t.filesWaiting; });
    each("scandor_task_oldest_file_age_seconds",
         "Age of the oldest file waiting in the source folder (0 when none waits).",
         [](const TTaskStatus& t) { return t.oldestSeconds; });
    each("scandor_task_ocr_jobs_running", "OCR jobs running.",
         [](const TTaskStatus& t) { return t.jobsRunning; });
    each("scandor_task_ocr_jobs_queued",
         "OCR jobs rendered and waiting for a free place or a destination that takes them.",
         [](const TTaskStatus& t) { return t.jobsQueued; });
    each("scandor_task_ocr_jobs_overdue", "OCR jobs running longer than their time limit.",
         [](const TTaskStatus& t) { return t.jobsOverdue; });
    // This count can fall again as failures pass out of the 24 hours, which a gauge may do and a
    // counter may not.
    each("scandor_task_ocr_jobs_failed_24h", "OCR jobs failed in the last 24 hours.",
         [](const TTaskStatus& t) { return static_cast<std::int64_t>(t.failedLastDay.size()); });
    each("scandor_task_blank_documents_24h",
         "Documents of blank pages only in the last 24 hours (not handed to OCR).",
         [](const TTaskStatus& t) { return t.blankLastDay; });
    each("scandor_task_unreadable_files",
         "Files of the source folder that cannot be rendered as they are.",
         [](const TTaskStatus& t) { return static_cast<std::int64_t>(t.unreadable.size()); });
    out.family("scandor_task_problems",
               "Problems that keep the runner from serving a task, by kind: "
               "missing_folder, unreachable_folder and folder_alias (the task is skipped), "
               "folder_access, unreadable_file, waiting_too_long, cache_no_room and ocr_program "
               "(a runner takes no file at all), task_inactive (an OCR job waits for its task to "
               "be active again).");
    // Every listed kind gets a sample for each task, also when its count is 0, so a series does
    // not vanish once the problem is solved. A task with two problems of one kind gets 2 there and
    // 0 for the other kinds.
    for (const auto& task : tasks)
        for (const TaskProblemKind kind : AllTaskProblemKinds) {
            std::int64_t count = 0;
            for (const auto& problem : task.problems)
                count += problem.kind == kind ? 1 : 0;
            out.sample({{"task", std::to_string(task.id)}, {"kind", TaskProblemKindName(kind)}},
                       count);
        }
}

void writeRunners(Exposition& out, const std::vector<TRunnerStatus>& runners) {
    out.family("scandor_runners_active", "Runners at work on the database.");
    out.sample({}, static_cast<std::int64_t>(runners.size()));
    // Host and process ID together tell runners apart; both families below use the same pair, so
    // their samples can be matched.
    const auto labels = [](const TRunnerStatus& r) {
        return Labels{{"host", r.host}, {"pid", std::to_string(r.pid)}};
    };
    out.family("scandor_runner_last_pass_timestamp_seconds",
               "End of the runner's last pass, in Unix seconds (0: none yet).");
    for (const auto& runner : runners)
        out.sample(labels(runner), runner.lastPass);
    out.family("scandor_runner_late", "1 when the runner's last pass lies longer back than "
                                      "three pauses and a minute, or it has made none.");
    for (const auto& runner : runners)
        out.sample(labels(runner), runner.late ? 1 : 0);
}

} // namespace

// Having a status at all means the database was read, hence the fixed true for up; ok can still be
// 0 when the figures are not healthy.
std::string StatusPrometheus(const TServiceStatus& status, std::time_t now) {
    Exposition out;
    writeStatus(out, status.healthy, true, now);
    out.family("scandor_wait_for_next_run_seconds", "The pause after each pass.");
    out.sample({}, status.waitForNextRun);
    writeTasks(out, status.tasks);
    writeRunners(out, status.runners);
    return out.text();
}

std::string StatusPrometheusFailure(std::time_t now) {
    Exposition out;
    writeStatus(out, false, false, now);
    return out.text();
}
