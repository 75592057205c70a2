/*
 * Turns the status figures into German lines of plain text: a line per task with indented detail
 * lines below it, a line per active runner, and a closing verdict. GermanStatusText is the entry;
 * the helpers before it each return one piece of text, and those for a task or a runner end with
 * their own line break, so the pieces are simply joined. Nothing is kept between calls. Whether a
 * runner is late or the whole is healthy comes decided in the given status and is only put into
 * words here.
 */
#include "StatusReport.h"

#include "shared/LogText.h"
#include "site/Status.h"

#include <QDateTime>

namespace {

// A name or message as read from the database, shown on one line: file
// names are bytes, and control characters would break the line.
QString shown(const std::string& bytes) {
    // Escaping works on the bytes, before decoding; bytes that are not valid UTF-8 then become
    // replacement characters, so an odd file name still gives readable text.
    return QString::fromUtf8(EscapeControlCharacters(bytes));
}

// The runner words each problem in its own log's terms; the kind says in
// German what it means for the task.
QString problemKind(TaskProblemKind kind) {
    // Without a default label a compiler can warn when a new kind has no text here; at run time
    // such a kind gets the plain word after the switch.
    switch (kind) {
    case TaskProblemKind::MissingFolder:
        return "Verzeichnis fehlt, der Task wird übersprungen";
    case TaskProblemKind::UnreachableFolder:
        return "Verzeichnis nicht erreichbar, der Task wird übersprungen";
    case TaskProblemKind::FolderAlias:
        return "Zwei Verzeichnisse des Tasks sind dasselbe, der Task wird übersprungen";
    case TaskProblemKind::FolderAccess:
        return "Verzeichnis nicht nutzbar";
    case TaskProblemKind::UnreadableFile:
        return "Datei wird nie gelesen";
    case TaskProblemKind::WaitingTooLong:
        return "Dateien warten zu lange";
    case TaskProblemKind::CacheNoRoom:
        return "Kein Platz im Cache, keine Datei wird genommen";
    case TaskProblemKind::OcrProgram:
        return "OCR-Programm kann nicht gestartet werden, keine Datei wird genommen";
    case TaskProblemKind::TaskInactive:
        return "OCR-Job wartet, bis der Task wieder aktiv ist";
    }
    return "Problem";
}

// Only exactly 1 takes the singular, so zero reads as "0 Dateien warten".
QString counted(qsizetype count, const char* one, const char* many) {
    return QString("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// With two files waiting, the oldest for 7 minutes, and one job running, task 3 on /in gives "Task
// 3 /in: 2 Dateien warten, die älteste seit 7 min, 1 OCR-Job läuft, 0 fehlgeschlagen in 24 h".
QString taskLine(const TTaskStatus& task) {
    // A removed task has no folder left, and nothing waits for it.
    QString line = task.removed ? QString("Task %1 (entfernt): ").arg(task.id)
                                : QString("Task %1%2 %3: ")
                                          .arg(task.id)
                                          .arg(task.active ? "" : " (inaktiv)")
                                          .arg(shown(task.source)) +
                                      counted(task.filesWaiting, "Datei wartet", "Dateien warten");
    if (task.filesWaiting > 0)
        line += QString(", die älteste seit %1 min").arg(task.oldestMinutes);
    // The head of a removed task already ends in a colon and a space, so no comma may follow it.
    line +=
        (task.removed ? "" : ", ") + counted(task.jobsRunning, "OCR-Job läuft", "OCR-Jobs laufen");
    if (task.jobsQueued > 0)
        line += ", " + counted(task.jobsQueued, "OCR-Job wartet", "OCR-Jobs warten");
    if (task.jobsOverdue > 0)
        line += QString(" (%1 über ihrer Zeit)").arg(task.jobsOverdue);
    line += QString(", %1 fehlgeschlagen in 24 h").arg(task.failedLastDay.size());
    if (task.blankLastDay > 0)
        line += ", " + counted(task.blankLastDay, "Dokument nur aus Leerseiten",
                               "Dokumente nur aus Leerseiten");
    if (!task.unreadable.empty())
        line += ", " + counted(static_cast<qsizetype>(task.unreadable.size()), "Datei nicht lesbar",
                               "Dateien nicht lesbar");
    line += "\n";
    for (const auto& problem : task.problems)
        line += "  Problem: " + problemKind(problem.kind) + ": " + shown(problem.text) + "\n";
    for (const auto& file : task.unreadable)
        line += "  nicht lesbar: " + shown(file.destination) + ": " + shown(file.lastError) + "\n";
    for (const auto& failed : task.failedLastDay)
        line += "  fehlgeschlagen: " + shown(failed.destination) + ": " + shown(failed.lastError) +
                "\n";
    return line;
}

QString runnerLine(const TRunnerStatus& runner) {
    QString line = QString("Runner: %1 PID %2, letzter Lauf ")
                       .arg(shown(runner.host), QString::number(runner.pid));
    // Zero means no pass yet; formatted as a time it would show a date in 1970.
    if (runner.lastPass == 0)
        return line + "noch keiner\n";
    line += QString("%1 (vor %2 s)")
                .arg(QDateTime::fromSecsSinceEpoch(runner.lastPass).toString("dd.MM.yyyy HH:mm:ss"))
                .arg(runner.secondsSincePass);
    return line + (runner.late ? ", verspätet\n" : "\n");
}

} // namespace

QString GermanStatusText(const TServiceStatus& status) {
    QString text;
    for (const auto& task : status.tasks)
        text += taskLine(task);
    if (status.runners.empty())
        text += "Runner: keiner aktiv\n";
    for (const auto& runner : status.runners)
        text += runnerLine(runner);
    text += status.healthy ? "Status: OK\n" : "Status: ACHTUNG\n";
    return text;
}
