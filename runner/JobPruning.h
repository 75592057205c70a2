#pragma once
// Finished jobs are history: after the days of the setting JobRetentionDays
// they are deleted, so that the job table, which every pass and every status
// look reads, does not grow for ever. A running job is never touched, and a
// job that still describes a file in the source folder ("unreadable") stays
// as long as the file, as does a finished job whose file is still in the
// source unchanged: the row is what keeps it from being taken again.
#include "shared/data/SqlSession.h"

#include <ctime>

// Deletes the finished jobs whose last change lies more than `retentionDays`
// before `now`, except those whose source is still there unchanged, in
// batches of `batchSize` rows, so that no runner waits long for the table;
// nothing when `retentionDays` is 0. Returns the number of rows deleted.
// Throws ESqlError.
long PruneFinishedJobs(const TSqlSession& sql, int retentionDays, std::time_t now,
                       int batchSize = 500);

// Prunes at most once an hour; a failure is tried again an hour later.
class TJobPruning {
  public:
    // The rows deleted; 0 also when it was not time yet. Throws ESqlError.
    long PruneIfDue(const TSqlSession& sql, int retentionDays, std::time_t now);

  private:
    std::time_t lastRun_ = 0;
};
