#include "runner/JobPruning.h"

#include "platform/StopSignal.h"
#include "shared/data/Schema.h"

long PruneFinishedJobs(const TSqlSession& sql, int retentionDays, std::time_t now, int batchSize) {
    if (retentionDays <= 0)
        return 0;
    const qlonglong before = static_cast<qlonglong>(now) - 86400LL * retentionDays;
    // One short statement per batch: a runner of another machine waiting to
    // write its job is held up by one batch, not by the whole history.
    const QString batch = QString("DELETE FROM %1 WHERE \"ID\" IN (SELECT \"ID\" FROM %1 WHERE "
                                  "\"State\" IN ('done', 'failed', 'blank', 'copied') AND "
                                  "\"Updated\" < ? LIMIT %2)")
                              .arg(Quoted(schema::JobTableName))
                              .arg(batchSize);
    long deleted = 0;
    for (;;) {
        const int rows = sql.Run(batch, {before}).numRowsAffected();
        deleted += std::max(rows, 0);
        if (rows < batchSize || platform::stopRequested())
            return deleted;
    }
}

long TJobPruning::PruneIfDue(const TSqlSession& sql, int retentionDays, std::time_t now) {
    if (lastRun_ != 0 && now - lastRun_ < 3600)
        return 0;
    lastRun_ = now;
    return PruneFinishedJobs(sql, retentionDays, now);
}
