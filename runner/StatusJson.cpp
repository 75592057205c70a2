/*
 * Turns a collected status, or the reason why there is none, into one JSON document. StatusJson
 * builds an object for each task and runner and joins them under the top-level keys;
 * StatusJsonFailure fills the same frame with an error and empty lists. Both end in document(),
 * which makes the bytes. QJsonObject sorts its keys, so the order in which they are written here
 * is not the order in the output.
 */
#include "runner/StatusJson.h"

#include "shared/VisibleText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString text(const std::string& bytes) {
    // Valid UTF-8 after Utf8Text, so nothing is lost on the way to QString.
    return QString::fromStdString(Utf8Text(bytes));
}

// Serves both the failed and the unreadable list of a task, so their entries have the same three
// keys; an empty list gives [], not a missing key.
QJsonArray files(const std::vector<TFailedJob>& jobs) {
    QJsonArray array;
    for (const auto& job : jobs)
        array.append(QJsonObject{{"file", text(job.destination)},
                                 {"error", text(job.lastError)},
                                 {"time", static_cast<qint64>(job.when)}});
    return array;
}

QJsonObject task(const TTaskStatus& task) {
    QJsonArray problems;
    for (const auto& problem : task.problems)
        problems.append(
            QJsonObject{{"kind", TaskProblemKindName(problem.kind)}, {"text", text(problem.text)}});
    // The wider integers are cast to qint64 because QJsonValue takes int, double and qint64, and a
    // plain long would be ambiguous between them.
    return QJsonObject{{"id", task.id},
                       {"source", text(task.source)},
                       {"active", task.active},
                       {"removed", task.removed},
                       {"waiting", task.filesWaiting},
                       {"oldest_minutes", static_cast<qint64>(task.oldestMinutes)},
                       {"running", task.jobsRunning},
                       {"queued", task.jobsQueued},
                       {"overdue", task.jobsOverdue},
                       {"blank", task.blankLastDay},
                       {"failed", files(task.failedLastDay)},
                       {"unreadable", files(task.unreadable)},
                       {"problems", problems}};
}

// A lastPass of 0 means no pass yet and becomes null, so that a reader does not take it for a pass
// in 1970.
QJsonObject runner(const TRunnerStatus& runner) {
    return QJsonObject{{"host", text(runner.host)},
                       {"pid", static_cast<qint64>(runner.pid)},
                       {"last_pass", runner.lastPass
                                         ? QJsonValue(static_cast<qint64>(runner.lastPass))
                                         : QJsonValue(QJsonValue::Null)},
                       {"late", runner.late}};
}

// The indented form ends with a line break, so the caller adds none.
std::string document(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace

std::string StatusJson(const TServiceStatus& status, std::time_t now) {
    QJsonArray tasks, runners;
    for (const auto& t : status.tasks)
        tasks.append(task(t));
    for (const auto& r : status.runners)
        runners.append(runner(r));
    return document({{"status", status.healthy ? "OK" : "ATTENTION"},
                     {"time", static_cast<qint64>(now)},
                     {"wait_for_next_run", status.waitForNextRun},
                     {"tasks", tasks},
                     {"runners", runners}});
}

// The empty arrays stay in, so a reader that walks tasks and runners needs no special case for a
// failure; wait_for_next_run is left out.
std::string StatusJsonFailure(const std::string& error, std::time_t now) {
    return document({{"status", "ATTENTION"},
                     {"time", static_cast<qint64>(now)},
                     {"error", text(error)},
                     {"tasks", QJsonArray()},
                     {"runners", QJsonArray()}});
}
