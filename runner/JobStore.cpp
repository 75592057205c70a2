#include "runner/JobStore.h"

#include "shared/data/Schema.h"

#include <QStringList>
#include <ctime>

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

QVariantList values(const TJob& job) {
    QVariantList values;
    for (const auto& column : JobRowColumns())
        if (column.def.kind != FieldKind::AutoInc)
            values << column.read(job);
    return values;
}

QString selectList() {
    QStringList names;
    for (const auto& column : JobRowColumns())
        names << Quoted(column.def.name);
    return names.join(", ");
}

} // namespace

TJobStore::TJobStore(const TSqlSession& sql) : sql_(sql) {}

TJob TJobStore::Add(TJob job) {
    job.created = job.updated = std::time(nullptr);
    job.id = sql_.Insert(schema::JobTableName, valueColumns(), values(job));
    return job;
}

void TJobStore::Update(TJob& job) {
    job.updated = std::time(nullptr);
    QStringList sets;
    for (const auto& name : valueColumns())
        sets << Quoted(name) + " = ?";
    sql_.Run(QString("UPDATE %1 SET %2 WHERE \"ID\" = ?").arg(table, sets.join(", ")),
             values(job) << QVariant(static_cast<qlonglong>(job.id)));
}

void TJobStore::UpdateOrKeep(TJob& job) {
    try {
        Update(job);
    } catch (const ESqlError&) {
        kept_.push_back(job);
    }
}

bool TJobStore::FlushKept() {
    while (!kept_.empty()) {
        try {
            Update(kept_.front());
        } catch (const ESqlError&) {
            return false;
        }
        kept_.erase(kept_.begin());
    }
    return true;
}

std::vector<TJob> TJobStore::select(const QString& condition, const QVariantList& values) const {
    QSqlQuery q = sql_.Run(
        QString("SELECT %1 FROM %2 WHERE %3 ORDER BY \"ID\"").arg(selectList(), table, condition),
        values);
    std::vector<TJob> jobs;
    while (q.next()) {
        TJob job;
        int index = 0;
        for (const auto& column : JobRowColumns())
            column.write(job, q.value(index++));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::vector<TJob> TJobStore::InState(const std::string& state) const {
    return select("\"State\" = ?", {TextValue(state)});
}

std::optional<TJob> TJobStore::Get(long long id) const {
    auto jobs = select("\"ID\" = ?", {static_cast<qlonglong>(id)});
    if (jobs.empty())
        return std::nullopt;
    return std::move(jobs.front());
}

bool TJobStore::HandedOff(int taskId, const std::string& source,
                          const std::string& identity) const {
    const auto count =
        sql_.Single(QString("SELECT count(*) FROM %1 WHERE \"Source\" = ? AND \"TaskID\" = ? "
                            "AND \"SourceIdentity\" = ? AND \"State\" <> 'unreadable'")
                        .arg(table),
                    {BytesValue(source), taskId, TextValue(identity)});
    return count && count->toInt() > 0;
}

std::optional<std::string> TJobStore::Unreadable(int taskId, const std::string& source,
                                                 const std::string& identity) const {
    const auto reason =
        sql_.Single(QString("SELECT \"LastError\" FROM %1 WHERE \"Source\" = ? AND \"TaskID\" = ? "
                            "AND \"SourceIdentity\" = ? AND \"State\" = 'unreadable'")
                        .arg(table),
                    {BytesValue(source), taskId, TextValue(identity)});
    if (!reason)
        return std::nullopt;
    return TextOf(*reason);
}

std::optional<TJob> TJobStore::RunningChild(const std::string& host, long runnerPid,
                                            long pid) const {
    auto jobs =
        select("\"State\" = 'running' AND \"Host\" = ? AND \"RunnerPID\" = ? AND "
               "\"ProcessID\" = ?",
               {TextValue(host), static_cast<qlonglong>(runnerPid), static_cast<qlonglong>(pid)});
    if (jobs.empty())
        return std::nullopt;
    return std::move(jobs.front());
}

void TJobStore::NoteExit(const std::string& host, long runnerPid, long pid, int exitStatus) {
    sql_.Run(QString("UPDATE %1 SET \"ExitStatus\" = ? WHERE \"State\" = 'running' AND "
                     "\"Host\" = ? AND \"RunnerPID\" = ? AND \"ProcessID\" = ?")
                 .arg(table),
             {exitStatus, TextValue(host), static_cast<qlonglong>(runnerPid),
              static_cast<qlonglong>(pid)});
}
