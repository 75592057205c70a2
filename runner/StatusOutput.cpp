/*
 * Reads the state of the service from the database, renders it as text, JSON or Prometheus metrics
 * and turns it into an exit code. RunStatus collects the status and passes it to Render, or passes
 * the cause of a failure to RenderFailure. The output is built whole as one string before anything
 * goes to standard output, so a failure on the way replaces the document instead of following half
 * of one. The exit code is 0 only when a healthy status was read and completely written, otherwise
 * 1.
 */
#include "runner/StatusOutput.h"

#include "platform/LocaleText.h"
#include "runner/StatusJson.h"
#include "runner/StatusPrometheus.h"
#include "shared/VisibleText.h"
#include "shared/data/Data.h"

#include <cstdio>
#include <memory>
#include <utility>

// Gives one line per task, with its problems, unreadable and failed files indented below, then one
// line per runner and the verdict last. Paths, hosts and messages pass through VisibleText; the
// figures are added as they are.
std::string FormatStatus(const TServiceStatus& status) {
    std::string out;
    for (const auto& task : status.tasks) {
        out += "Task " + std::to_string(task.id);
        // A removed task has no folder left, and nothing waits for it.
        if (task.removed)
            out += " (removed): ";
        else
            out += (task.active ? "" : " (inactive)") + std::string(" ") +
                   VisibleText(task.source) + ": " + std::to_string(task.filesWaiting) + " waiting";
        if (task.filesWaiting > 0)
            out += ", oldest " + std::to_string(task.oldestMinutes) + " min";
        // The comma is left out after "(removed): ", where no waiting count stands before it. A
        // removed task 3 with nothing to do reads "Task 3 (removed): 0 OCR running, 0 failed in 24
        // h", an active one "Task 3 /in: 0 waiting, 0 OCR running, 0 failed in 24 h".
        out += (task.removed ? "" : ", ") + std::to_string(task.jobsRunning) + " OCR running";
        if (task.jobsQueued > 0)
            out += ", " + std::to_string(task.jobsQueued) + " OCR queued";
        if (task.jobsOverdue > 0)
            out += " (" + std::to_string(task.jobsOverdue) + " over their time)";
        out += ", " + std::to_string(task.failedLastDay.size()) + " failed in 24 h";
        if (task.blankLastDay > 0)
            out += ", " + std::to_string(task.blankLastDay) + " of blank pages only";
        if (!task.unreadable.empty())
            out += ", " + std::to_string(task.unreadable.size()) + " unreadable";
        out += "\n";
        for (const auto& problem : task.problems)
            out += "  problem: " + VisibleText(problem.text) + "\n";
        for (const auto& file : task.unreadable)
            out += "  unreadable: " + VisibleText(file.destination) + ": " +
                   VisibleText(file.lastError) + "\n";
        for (const auto& failed : task.failedLastDay)
            out += "  failed: " + VisibleText(failed.destination) + ": " +
                   VisibleText(failed.lastError) + "\n";
    }
    if (status.runners.empty())
        out += "Runner: none active\n";
    for (const auto& runner : status.runners) {
        out += "Runner: " + VisibleText(runner.host) + " PID " + std::to_string(runner.pid) +
               ", last pass ";
        out +=
            runner.lastPass
                ? platform::localTimestamp(timespec{static_cast<std::time_t>(runner.lastPass), 0}) +
                      " (" + std::to_string(runner.secondsSincePass) + " s ago)"
                : std::string("none yet");
        // A runner without a pass already reads "none yet", so its lateness is not added here; the
        // JSON document gives the flag in either case.
        if (runner.late && runner.lastPass)
            out += ", late";
        out += "\n";
    }
    out += status.healthy ? "Status: OK\n" : "Status: ATTENTION\n";
    return out;
}

namespace {

std::string Render(StatusFormat format, const TServiceStatus& status, std::time_t now) {
    // Without a default label the compiler can warn when a new format is not handled here; Text
    // leaves the switch for the return below.
    switch (format) {
    case StatusFormat::Json:
        return StatusJson(status, now);
    case StatusFormat::Prometheus:
        return StatusPrometheus(status, now);
    case StatusFormat::Text:
        break;
    }
    return FormatStatus(status);
}

std::string RenderFailure(StatusFormat format, const std::string& error, std::time_t now) {
    switch (format) {
    case StatusFormat::Json:
        return StatusJsonFailure(error, now);
    case StatusFormat::Prometheus:
        // The metrics take no error text; RunStatus writes it to standard error.
        return StatusPrometheusFailure(now);
    case StatusFormat::Text:
        break;
    }
    return "Database: " + VisibleText(error) + "\nStatus: ATTENTION\n";
}

} // namespace

int RunStatus(StatusFormat format) {
    // The data module's messages are collected, never printed as they come:
    // the first one is the cause, said once, in the text where the text
    // goes and beside a document on standard error. After its message the
    // module raises the bare abort, whose "Operation abgebrochen" says
    // nothing more.
    ConsoleMode = false;
    // Shared because the sink below is handed over twice, as two copies of the lambda: both must
    // see the same string for "first message" to hold across them.
    auto reason = std::make_shared<std::string>();
    const auto keepReason = [reason](const std::string& message) {
        if (reason->empty())
            *reason = message;
    };
    // Taken once, so the figures and the time in the document refer to the same moment.
    const std::time_t now = std::time(nullptr);
    std::string out, error;
    // Failure is assumed until a status has been collected and rendered.
    int code = 1;
    try {
        // A status only reads: it needs no write access to the database.
        auto dm = std::make_unique<TDM>(std::string(), TMessageSink{keepReason, keepReason},
                                        DataAccess::ReadOnly);
        if (dm->ConnectDB()) {
            const TServiceStatus status = CollectStatus(*dm, now);
            out = Render(format, status, now);
            code = status.healthy ? 0 : 1;
        } else {
            error = "DB connect error";
        }
    } catch (const EAbort&) {
        // The abort's own text is never used: the first collected message is the cause, with a
        // fixed sentence when none came. Other exceptions fall back to their what().
        error = reason->empty() ? std::string("the database cannot be used") : *reason;
    } catch (const std::exception& e) {
        error = reason->empty() ? e.what() : *reason;
    }
    if (!error.empty()) {
        if (format != StatusFormat::Text)
            std::fprintf(stderr, "%s\n", VisibleText(error).c_str());
        out = RenderFailure(format, error, now);
        code = 1;
    }
    // Standard output is buffered, so a full disk or closed pipe may show only at the flush.
    // Either failure gives 1 even for a healthy status, since the reader did not get the whole
    // document.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return 1;
    return code;
}
