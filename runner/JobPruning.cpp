#include "runner/JobPruning.h"

#include "platform/FileIdentity.h"
#include "platform/StopSignal.h"
#include "shared/data/JobRow.h"
#include "shared/data/Schema.h"

#include <QStringList>

namespace {

// A finished job whose file is still in the source, unchanged, is what keeps
// that file from being taken again (a runner that may not delete there, a
// delete that failed): without the row it would be handed on once more.
bool StandsForAFileStillThere(const std::string& source, const std::string& identity) {
    const auto now = platform::identityOfRegularEntry(source);
    if (!now)
        return false;
    // Jobs of earlier versions put the device number in front.
    const std::string text = platform::identityText(*now);
    return identity == text || identity.ends_with(":" + text);
}

} // namespace

long PruneFinishedJobs(const TSqlSession& sql, int retentionDays, std::time_t now, int batchSize) {
    if (retentionDays <= 0)
        return 0;
    const qlonglong before = static_cast<qlonglong>(now) - 86400LL * retentionDays;
    const QString table = Quoted(schema::JobTableName);
    // A file that could not be rendered is remembered while it is there as
    // it was; then its row is history like any other.
    const QString finished = StateIn({JobState::Done, JobState::Failed, JobState::Blank,
                                      JobState::Copied, JobState::Unreadable});
    // Read in key order from where the last batch ended, so that rows kept
    // for their files are read once, not again in every batch.
    const QString candidates =
        QString(
            "SELECT \"ID\", \"Source\", \"SourceIdentity\" FROM %1 WHERE %2 AND \"Updated\" < ? "
            "AND \"ID\" > ? ORDER BY \"ID\" LIMIT %3")
            .arg(table, finished)
            .arg(batchSize);
    long deleted = 0;
    qlonglong after = 0;
    for (;;) {
        QSqlQuery rows = sql.Run(candidates, {before, after});
        int read = 0;
        QVariantList gone;
        while (rows.next()) {
            ++read;
            after = rows.value(0).toLongLong();
            if (!StandsForAFileStillThere(BytesOf(rows.value(1)), TextOf(rows.value(2))))
                gone.push_back(after);
        }
        // One short statement per batch: a runner of another machine waiting
        // to write its job is held up by one batch, not by the whole history.
        if (!gone.isEmpty()) {
            QStringList marks;
            for (qsizetype i = 0; i < gone.size(); ++i)
                marks << "?";
            // The state is asked again: a row changed since it was read stays.
            const int removed =
                sql.Run(QString("DELETE FROM %1 WHERE \"ID\" IN (%2) AND %3 AND \"Updated\" < ?")
                            .arg(table, marks.join(", "), finished),
                        gone + QVariantList{before})
                    .numRowsAffected();
            deleted += std::max(removed, 0);
        }
        if (read < batchSize || platform::stopRequested())
            return deleted;
    }
}

long TJobPruning::PruneIfDue(const TSqlSession& sql, int retentionDays, std::time_t now) {
    if (lastRun_ != 0 && now - lastRun_ < 3600)
        return 0;
    lastRun_ = now;
    return PruneFinishedJobs(sql, retentionDays, now);
}
