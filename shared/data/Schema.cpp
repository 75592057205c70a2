/*
 * Builds the column lists of the tables once, on first use, and turns them into SQL. The functions
 * that return a list hand out a reference to a function-local static, so callers share one list
 * that stays valid for the rest of the run. The upgrade lists hold columns that also stand in the
 * full lists. CreateTableSql writes a list out as a statement, and RunnerTablesSql builds on it
 * for the Job and Runner tables and adds the indexes of Job.
 */
#include "shared/data/Schema.h"

#include "shared/data/JobRow.h"

#include <QStringList>
#include <algorithm>
#include <string_view>

namespace schema {

namespace {

// Zero would keep finished jobs for ever, so the column carries a default of its own: a row that
// never set it gets 90 days.
ColumnDef JobRetentionDaysColumn() {
    return {"JobRetentionDays", FieldKind::Integer, 0, "90"};
}

ColumnDef WaitingAlarmMinutesColumn() {
    return {"WaitingAlarmMinutes", FieldKind::Integer, 0, "60"};
}

// LimitsOf allows 1 to 86400 here, so unlike the retention days a zero is out of range; the
// default of 600 lies within it.
ColumnDef LeftoverQuietSecondsColumn() {
    return {"LeftoverQuietSeconds", FieldKind::Integer, 0, "600"};
}

// RunnerGraceSeconds adds this to twice the pause between passes: with a pause of 60 and the
// default of 30, the grace is 150 seconds.
ColumnDef ReconnectSecondsColumn() {
    return {"ReconnectSeconds", FieldKind::Integer, 0, "30"};
}

} // namespace

const std::vector<ColumnDef>& TaskColumns() {
    static const std::vector<ColumnDef> columns = {
        {"ID", FieldKind::AutoInc, 0},
        {"Aktiv", FieldKind::Boolean, 0},
        {"Description", FieldKind::Blob, 0},
        {"Source", FieldKind::String, 512},
        {"Destination", FieldKind::String, 512},
        {"Backup", FieldKind::String, 512},
        {"Rekursiv", FieldKind::Boolean, 0},
        {"PDFTextIgnore", FieldKind::Boolean, 0},
        {"MetaTagIgnore", FieldKind::Boolean, 0},
        {"PDFA1", FieldKind::Boolean, 0},
        {"FileLiveTime", FieldKind::Integer, 0},
        {"BlankPageDel", FieldKind::Boolean, 0},
        {"BlankPageTol", FieldKind::Integer, 0},
        {"BackupDateDir", FieldKind::Boolean, 0},
    };
    return columns;
}

// WaitFoNextFile must keep this spelling, since LimitsOf compares names exactly and would find no
// range for another one.
const std::vector<ColumnDef>& ConfigColumns() {
    static const std::vector<ColumnDef> columns = {
        {"WaitForNextRun", FieldKind::Integer, 0},
        {"WaitFoNextFile", FieldKind::Integer, 0},
        {"OcrAppName", FieldKind::String, 125},
        {"OcrAppPath", FieldKind::String, 256},
        {"OcrAppParam", FieldKind::String, 256},
        {"TempDir", FieldKind::String, 256},
        {"UseExOCR", FieldKind::Boolean, 0},
        {"PageTimeLimit", FieldKind::Integer, 0},
        {"OcrTimeLimit", FieldKind::Integer, 0},
        JobRetentionDaysColumn(),
        {"MaxOcrJobs", FieldKind::Integer, 0},
        WaitingAlarmMinutesColumn(),
        LeftoverQuietSecondsColumn(),
        ReconnectSecondsColumn(),
        {"RenderTimeLimit", FieldKind::Integer, 0},
        {"RenderMemoryLimit", FieldKind::Integer, 0},
        {"NativePages", FieldKind::Boolean, 0},
    };
    return columns;
}

// A new setting belongs after PageTimeLimit in ConfigColumns; placed before it, an older database
// would never get the column.
const std::vector<ColumnDef>& ConfigUpgradeColumns() {
    // The first eight columns are the table's own; every one from the page
    // time limit on came later, and an older database gets it added.
    static const std::vector<ColumnDef> columns = [] {
        const std::vector<ColumnDef>& all = ConfigColumns();
        // The name is a plain char pointer, so the string_view makes this compare text and not
        // addresses. If no column matched, the list would be empty and the upgrade would add
        // nothing.
        const auto later = std::find_if(all.begin(), all.end(), [](const ColumnDef& column) {
            return std::string_view(column.name) == "PageTimeLimit";
        });
        return std::vector<ColumnDef>(later, all.end());
    }();
    return columns;
}

// Takes only the definition out of each entry of JobRowColumns and keeps their order, so a column
// of Job is added or changed there.
const std::vector<ColumnDef>& JobColumns() {
    static const std::vector<ColumnDef> columns = [] {
        std::vector<ColumnDef> definitions;
        for (const auto& column : JobRowColumns())
            definitions.push_back(column.def);
        return definitions;
    }();
    return columns;
}

const std::vector<ColumnDef>& RunnerColumns() {
    static const std::vector<ColumnDef> columns = {
        {"ID", FieldKind::AutoInc, 0},          {"Host", FieldKind::String, 255},
        {"PID", FieldKind::Integer, 0},         {"Started", FieldKind::Integer, 0},
        {"LastPass", FieldKind::Integer, 0},    {"Active", FieldKind::Boolean, 0},
        {"Heartbeat", FieldKind::Integer, 0},   {"CacheProblem", FieldKind::Blob, 0},
        {"ProgramProblem", FieldKind::Blob, 0},
    };
    return columns;
}

// These must agree in name and kind with their entries in RunnerColumns. Heartbeat has no default,
// so older rows hold NULL, which RunnerAliveSql reads as 0.
const std::vector<ColumnDef>& RunnerUpgradeColumns() {
    static const std::vector<ColumnDef> columns = {
        {"Heartbeat", FieldKind::Integer, 0},
        {"CacheProblem", FieldKind::Blob, 0},
        {"ProgramProblem", FieldKind::Blob, 0},
    };
    return columns;
}

// The tables come first because the indexes name Job. A table that exists is left as it is, even
// when it lacks columns, so Source, TaskID, State and Updated must be in an older Job before the
// indexes are made.
QStringList RunnerTablesSql(SqlEngine engine) {
    QStringList statements;
    for (const auto& [name, columns] :
         {std::pair{JobTableName, &JobColumns()}, std::pair{RunnerTableName, &RunnerColumns()}})
        statements << CreateTableSql(name, *columns, engine)
                          .replace("CREATE TABLE ", "CREATE TABLE IF NOT EXISTS ");
    // Every file taken asks whether it was handed off already, or found
    // unreadable, by its path, task and state: with all three in one index a
    // look-up costs the same whatever the task's history (with the path
    // alone, a planner may take the task's index and read all its rows). Every pass and every
    // status look for the running jobs and those of a task that changed lately; the pruning for old
    // finished ones.
    statements << "DROP INDEX IF EXISTS \"JobSource\"";
    // IF NOT EXISTS goes by the name alone: an index whose columns change needs a new name and a
    // DROP of the old one, or existing databases keep the old columns.
    for (const auto& [name, columns] :
         {std::pair{"JobSourceTask", "\"Source\", \"TaskID\", \"State\""},
          std::pair{"JobState", "\"State\", \"Updated\""},
          std::pair{"JobTask", "\"TaskID\", \"State\""}, std::pair{"JobUpdated", "\"Updated\""}})
        statements << QString("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\" (%3)")
                          .arg(name, JobTableName, columns);
    return statements;
}

// A column added to Task later has to stand both here and in TaskColumns: the one serves existing
// databases, the other new ones.
const std::vector<ColumnDef>& TaskUpgradeColumns() {
    static const std::vector<ColumnDef> columns = {
        {"BlankPageDel", FieldKind::Boolean, 0},
        {"BlankPageTol", FieldKind::Integer, 0},
        {"BackupDateDir", FieldKind::Boolean, 0},
    };
    return columns;
}

// Names go between the quotes unchanged, so they must not contain a quote. RunnerTablesSql
// replaces the opening words "CREATE TABLE ", which therefore must keep this exact form.
QString CreateTableSql(const QString& table, const std::vector<ColumnDef>& columns,
                       SqlEngine engine) {
    QStringList parts;
    for (const auto& c : columns)
        parts << QString("\"%1\" %2").arg(c.name, ColumnSql(c, engine));
    return QString("CREATE TABLE \"%1\" (%2)").arg(table, parts.join(", "));
}

} // namespace schema
