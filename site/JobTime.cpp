/*
 * Derives a job's starting time and allowance from its note of work, then tests the elapsed
 * seconds against them.
 */
#include "site/JobTime.h"

#include "shared/OcrProof.h"

TJobTime JobTimeOf(const RunnerSettings& settings, const TJob& job) {
    const long limit = OcrTimeLimitSeconds(settings, job.pages);
    const auto working = job.defaultProgram ? OcrStartedAt(job.infoPath) : std::nullopt;
    TJobTime time;
    time.waiting = job.defaultProgram && !working;
    time.since = working ? *working : job.attemptStarted;
    // With 3 pages, no set limit and a cap of 4, waiting allows 780 * 4 = 3120 s.
    time.allowed = time.waiting ? limit * OcrProgramCap(settings) : limit;
    return time;
}

bool JobOverdue(const RunnerSettings& settings, const TJob& job, std::time_t now) {
    if (job.attemptStarted <= 0)
        return false;
    const TJobTime time = JobTimeOf(settings, job);
    return now - time.since > time.allowed;
}
