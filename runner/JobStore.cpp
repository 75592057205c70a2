/*
 * Stores each OCR job as one row and guards changes by conditional statements rather than locks.
 * Add and Update stamp the time, write the value columns from the shared column list and then call
 * written, which takes a fresh snapshot of owner and state. The next Update puts that snapshot
 * into its condition, so a row that changed hands matches nothing. The same step keeps the map of
 * running programs, which ProgramsOfLostJobs later holds against the rows.
 */
#include "runner/JobStore.h"

#include "shared/data/Schema.h"

#include <QStringList>
#include <ctime>
#include <stdexcept>

namespace {

const QString table = Quoted(schema::JobTableName);

// Every column but the key, which the database gives.
QStringList valueColumns() {
    QStringList names;
    for (const auto& column : JobRowColumns())
        if (column.def.kind != FieldKind::AutoInc)
            names << column.def.name;
    return names;
}

// Filters the same list in the same way as valueColumns, so that the n-th value belongs to the
// n-th name. A filter changed in only one of the two would shift values into wrong columns.
QVariantList values(const TJob& job) {
    QVariantList values;
    for (const auto& column : JobRowColumns())
        if (column.def.kind != FieldKind::AutoInc)
            values << column.read(job);
    return values;
}

// The jobs of one runner: its key tells it from a twin of the same
// host name and process number; rows of earlier versions have none.
const char* const startedByRunner =
    "COALESCE(\"RunnerID\", 0) = ? AND \"Host\" = ? AND \"RunnerPID\" = ?";

// In the order of the three placeholders of startedByRunner. A runnerId of 0 also finds rows whose
// RunnerID is null.
QVariantList runnerValues(long long runnerId, const std::string& host, long runnerPid) {
    return {static_cast<qlonglong>(runnerId), TextValue(host), static_cast<qlonglong>(runnerPid)};
}

// A Boolean column as the data module's fields read it: empty is false,
// and a text of earlier versions may say "true" or "1".
bool storedBoolean(const QVariant& value) {
    if (value.isNull())
        return false;
    // Only these two words count in a text: " TRUE " is true and "2" is false, though the number 2
    // is true below.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return text == "1" || text == "true";
    }
    return value.toLongLong() != 0;
}

} // namespace

TJobStore::TJobStore(const TSqlSession& sql) : sql_(sql) {}

TJob TJobStore::Add(TJob job) {
    if (!MayBeBornAs(job.state))
        throw std::logic_error(std::string("a job is not recorded as ") + JobStateName(job.state));
    job.created = job.updated = std::time(nullptr);
    job.id = sql_.Insert(schema::JobTableName, valueColumns(), values(job));
    // After the insert, since the program map is keyed by the ID the database has just given.
    written(job);
    return job;
}

bool TJobStore::Update(TJob& job) {
    // Only an open job changes, and only to what its life allows.
    if (!MayBecome(job.storedState, job.state))
        throw std::logic_error(std::string("a ") + JobStateName(job.storedState) +
                               " job does not become " + JobStateName(job.state));
    job.updated = std::time(nullptr);
    QStringList sets;
    for (const auto& name : valueColumns())
        sets << Quoted(name) + " = ?";
    // Values are bound in placeholder order: columns, ID, the three owner values, attempt. The
    // condition takes the snapshot, not the job's present fields, so a caller may write a new
    // owner or attempt. With a snapshot of attempt 1 and a row already at 2, no row matches, the
    // answer is false and the snapshot stays as it was.
    QSqlQuery q = sql_.Run(
        QString("UPDATE %1 SET %2 WHERE \"ID\" = ? AND %3 AND %4 AND \"Attempts\" = ?")
            .arg(table, sets.join(", "), StateIn({job.storedState}), startedByRunner),
        values(job) << QVariant(static_cast<qlonglong>(job.id))
                    << runnerValues(job.stored.runnerId, job.stored.host, job.stored.runnerPid)
                    << QVariant(job.stored.attempts));
    if (q.numRowsAffected() < 1)
        return false;
    written(job);
    return true;
}

// Call only after the row was written: a snapshot ahead of the database would make the next Update
// miss its row.
void TJobStore::written(TJob& job) {
    job.stored = job.owner();
    job.storedState = job.state;
    if (job.state == JobState::Running && job.pid > 0)
        programs_[job.id] = {job.stored, job.pid, job.processStart, job.destination};
    else
        programs_.erase(job.id);
}

std::vector<TJobStore::TProgram> TJobStore::ProgramsOfLostJobs() {
    std::vector<TProgram> lost;
    for (auto it = programs_.begin(); it != programs_.end();) {
        const auto current = Get(it->first);
        if (current && current->state == JobState::Running &&
            current->owner() == it->second.owner) {
            ++it;
            continue;
        }
        // Settled by this runner through another way, or taken over.
        if (current && current->state == JobState::Running)
            lost.push_back(it->second);
        // Leaves the map whether or not it was named, which is why no program is returned twice. A
        // row that is gone or no longer running is dropped without being named.
        it = programs_.erase(it);
    }
    return lost;
}

std::vector<TJob> TJobStore::select(const QString& condition, const QVariantList& values) const {
    return SelectJobs(sql_, condition, values);
}

std::vector<TJob> TJobStore::InState(JobState state) const {
    return select("\"State\" = ?", {TextValue(JobStateName(state))});
}

std::vector<TJob> TJobStore::Open() const {
    return select(StateIn({JobState::Running, JobState::Queued}), {});
}

std::optional<TJob> TJobStore::Get(long long id) const {
    auto jobs = select("\"ID\" = ?", {static_cast<qlonglong>(id)});
    if (jobs.empty())
        return std::nullopt;
    return std::move(jobs.front());
}

// An unreadable job does not count as handed off; a job of any other state does, finished or
// failed included.
QString TJobStore::HandedOffSql() {
    // Jobs of earlier versions put the device number in front.
    return QString("SELECT count(*) FROM %1 WHERE \"Source\" = ? AND \"TaskID\" = ? AND "
                   "(\"SourceIdentity\" = ? OR \"SourceIdentity\" LIKE ?) AND NOT %2")
        .arg(table, StateIn({JobState::Unreadable}));
}

QString TJobStore::UnreadableSql() {
    return QString("SELECT \"LastError\" FROM %1 WHERE \"Source\" = ? AND \"TaskID\" = ? "
                   "AND \"SourceIdentity\" = ? AND %2")
        .arg(table, StateIn({JobState::Unreadable}));
}

bool TJobStore::HandedOff(int taskId, const std::string& source,
                          const std::string& identity) const {
    const auto count = sql_.Single(HandedOffSql(), {BytesValue(source), taskId, TextValue(identity),
                                                    TextValue("%:" + identity)});
    return count && count->toInt() > 0;
}

// The identity is not asked, so a finding about the present contents goes too; record a new one
// after this call, not before.
void TJobStore::ForgetUnreadable(int taskId, const std::string& source) const {
    sql_.Run(QString("DELETE FROM %1 WHERE \"Source\" = ? AND \"TaskID\" = ? AND %2")
                 .arg(table, StateIn({JobState::Unreadable})),
             {BytesValue(source), taskId});
}

std::optional<std::string> TJobStore::Unreadable(int taskId, const std::string& source,
                                                 const std::string& identity) const {
    const auto reason =
        sql_.Single(UnreadableSql(), {BytesValue(source), taskId, TextValue(identity)});
    if (!reason)
        return std::nullopt;
    return TextOf(*reason);
}

std::optional<TJob> TJobStore::RunningChild(long long runnerId, const std::string& host,
                                            long runnerPid, long pid) const {
    auto jobs = select(QString("%1 AND %2 AND \"ProcessID\" = ?")
                           .arg(StateIn({JobState::Running}), startedByRunner),
                       runnerValues(runnerId, host, runnerPid) << static_cast<qlonglong>(pid));
    if (jobs.empty())
        return std::nullopt;
    return std::move(jobs.front());
}

void TJobStore::NoteExit(long long runnerId, const std::string& host, long runnerPid, long pid,
                         int exitStatus) {
    // Touches neither state, owner nor attempt, so a snapshot taken earlier still fits the row at
    // the next Update. Without a matching running job nothing changes and nothing is reported.
    sql_.Run(QString("UPDATE %1 SET \"ExitStatus\" = ? WHERE %2 AND %3 AND \"ProcessID\" = ?")
                 .arg(table, StateIn({JobState::Running}), startedByRunner),
             QVariantList{exitStatus} << runnerValues(runnerId, host, runnerPid)
                                      << static_cast<qlonglong>(pid));
}

std::optional<TJobStore::TTaskNow> TJobStore::TaskNow(int taskId) const {
    QSqlQuery q = sql_.Run(QString("SELECT \"Aktiv\", \"PDFA1\" FROM %1 WHERE \"ID\" = ?")
                               .arg(Quoted(schema::TaskTableName)),
                           {taskId});
    if (!q.next())
        return std::nullopt;
    // Same order as in the SELECT; both are Booleans, so a swap would go unnoticed by the
    // compiler.
    return TTaskNow{storedBoolean(q.value(0)), storedBoolean(q.value(1))};
}
