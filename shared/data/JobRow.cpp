/*
 * Carries jobs between their struct and their database rows. Each entry of the column list pairs a
 * definition with two closures built on toValue and fromValue, which choose the conversion from
 * the member's type. SelectJobs builds its query from that list and fills the jobs by walking it
 * again in the same order. It then notes owner and state as read, for later writes to compare
 * with.
 */
#include "shared/data/JobRow.h"

#include "shared/data/SqlSession.h"

#include <QByteArray>
#include <QStringList>
#include <type_traits>

namespace {

// Arguments may hold any byte but NUL, as on a command line.
QByteArray joinArguments(const std::vector<std::string>& arguments) {
    // Each argument is ended by a NUL, not merely separated by one, so empty arguments survive:
    // {"a", ""} becomes a, NUL, NUL. An empty list gives no bytes, while a single empty argument
    // gives one NUL.
    QByteArray joined;
    for (const auto& a : arguments) {
        joined.append(a.data(), static_cast<qsizetype>(a.size()));
        joined.append('\0');
    }
    return joined;
}

std::vector<std::string> splitArguments(const QByteArray& joined) {
    std::vector<std::string> arguments;
    qsizetype start = 0;
    // An argument is taken only when its closing NUL is met, so bytes after the last NUL are
    // dropped. Two NULs in a row give an empty argument.
    for (qsizetype i = 0; i < joined.size(); ++i)
        if (joined[i] == '\0') {
            arguments.emplace_back(joined.constData() + start, static_cast<size_t>(i - start));
            start = i + 1;
        }
    return arguments;
}

// A text longer than its column would make the whole row fail on a server
// that checks the length; a message cut short is still read.
QVariant fittingText(const std::string& text, int size) {
    // The size is compared in UTF-16 units, not in code points as CutToCharacters counts, so the
    // result may be shorter than the column allows but never longer.
    QString value = TextValue(text).toString();
    if (value.size() > size) {
        value.truncate(size);
        // The cut may fall inside a surrogate pair. With size 16 and a pair at positions 15 and
        // 16, its first half is left at the end and is dropped, leaving 15 units.
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

// The branch is chosen at compile time from the member's type; the kind matters only for strings,
// to tell raw bytes from text. An unset optional becomes NULL, which keeps an unknown exit status
// apart from 0. The remaining types are numbers and go out as 64-bit integers.
template <class T> QVariant toValue(const T& member, FieldKind kind, int size) {
    if constexpr (std::is_same_v<T, JobState>)
        return TextValue(JobStateName(member));
    else if constexpr (std::is_same_v<T, std::string>)
        return kind == FieldKind::Blob ? BytesValue(member) : fittingText(member, size);
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
        return joinArguments(member);
    else if constexpr (std::is_same_v<T, std::optional<int>>)
        return member ? QVariant(*member) : QVariant();
    else if constexpr (std::is_same_v<T, bool>)
        return member;
    else
        return static_cast<qlonglong>(member);
}

// The counterpart of toValue: a member type given its own branch there needs the matching one
// here, or its values do not come back as they were written.
template <class T> void fromValue(const QVariant& value, T& member, FieldKind kind) {
    // A name of no state (none is written) reads as a finished failure,
    // which nothing acts on.
    if constexpr (std::is_same_v<T, JobState>)
        member = JobStateFromName(TextOf(value)).value_or(JobState::Failed);
    else if constexpr (std::is_same_v<T, std::string>)
        member = kind == FieldKind::Blob ? BytesOf(value) : TextOf(value);
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
        member = splitArguments(value.toByteArray());
    else if constexpr (std::is_same_v<T, std::optional<int>>)
        member = value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
    else if constexpr (std::is_same_v<T, bool>)
        member = value.toBool();
    else
        member = static_cast<T>(value.toLongLong());
}

// The closures capture the member pointer, kind and size by value, as they outlive this call. The
// name is kept as a bare pointer, so it must be a string literal or live as long as the list.
template <class T> TJobColumn column(const char* name, FieldKind kind, int size, T TJob::*member) {
    return {
        {name, kind, size},
        [member, kind, size](const TJob& job) { return toValue(job.*member, kind, size); },
        [member, kind](TJob& job, const QVariant& value) { fromValue(value, job.*member, kind); }};
}

} // namespace

const std::vector<TJobColumn>& JobRowColumns() {
    using K = FieldKind;
    // Built once, on the first call. String columns need a real size here, because fittingText
    // cuts to it; the other kinds pass 0.
    static const std::vector<TJobColumn> columns = {
        column("ID", K::AutoInc, 0, &TJob::id),
        column("TaskID", K::Integer, 0, &TJob::taskId),
        column("Source", K::Blob, 0, &TJob::source),
        column("BackupPath", K::Blob, 0, &TJob::backupPath),
        column("Destination", K::Blob, 0, &TJob::destination),
        column("TiffPath", K::Blob, 0, &TJob::tiffPath),
        column("InfoPath", K::Blob, 0, &TJob::infoPath),
        column("Program", K::Blob, 0, &TJob::program),
        column("Arguments", K::Blob, 0, &TJob::arguments),
        column("DefaultProgram", K::Boolean, 0, &TJob::defaultProgram),
        column("FileMask", K::Integer, 0, &TJob::fileMask),
        column("ProcessID", K::Integer, 0, &TJob::pid),
        column("ProcessStart", K::Integer, 0, &TJob::processStart),
        column("ExitStatus", K::Integer, 0, &TJob::exitStatus),
        column("Attempts", K::Integer, 0, &TJob::attempts),
        column("State", K::String, 16, &TJob::state),
        column("Created", K::Integer, 0, &TJob::created),
        column("Updated", K::Integer, 0, &TJob::updated),
        column("LastError", K::String, 1024, &TJob::lastError),
        column("Host", K::String, 255, &TJob::host),
        column("RunnerPID", K::Integer, 0, &TJob::runnerPid),
        column("BlankPageTol", K::Integer, 0, &TJob::blankPageTol),
        column("SourceIdentity", K::String, 128, &TJob::sourceIdentity),
        column("Pages", K::Integer, 0, &TJob::pages),
        column("AttemptStarted", K::Integer, 0, &TJob::attemptStarted),
        column("RunnerID", K::Integer, 0, &TJob::runnerId),
    };
    return columns;
}

std::vector<TJob> SelectJobs(const TSqlSession& sql, const QString& condition,
                             const QVariantList& values) {
    // The columns are named one by one instead of with *, so that a value's position in the result
    // is its position in the list, even where an upgrade has appended columns to the table in
    // another order.
    QStringList names;
    for (const auto& column : JobRowColumns())
        names << Quoted(column.def.name);
    // The condition goes into the statement as it stands, so it must be SQL built by the program;
    // data belongs in the values bound to its ? marks.
    QSqlQuery q = sql.Run(QString("SELECT %1 FROM %2 WHERE %3 ORDER BY \"ID\"")
                              .arg(names.join(", "), Quoted(schema::JobTableName), condition),
                          values);
    std::vector<TJob> jobs;
    while (q.next()) {
        TJob job;
        int index = 0;
        for (const auto& column : JobRowColumns())
            column.write(job, q.value(index++));
        // This has to follow the column loop: owner() copies the runner, host, process and
        // attempts just read, and before the loop it would copy only defaults.
        job.stored = job.owner();
        job.storedState = job.state;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Running and Queued give "State" IN ('running', 'queued'). At least one state is needed, as
// PostgreSQL rejects an empty list.
QString StateIn(std::initializer_list<JobState> states) {
    return QString("\"State\" IN (%1)").arg(QString::fromStdString(JobStateList(states)));
}
