#pragma once
// How long an OCR program may take, measured on its work: the default OCR
// program notes when its first page got a slot of the machine; until then
// it waits behind the other documents, each of which may take its own
// limit. The runner ends a program by this, and the status counts it
// overdue by the same rule. Nothing here throws.
#include "shared/data/JobRow.h"
#include "site/SiteSettings.h"

#include <cstdint>
#include <ctime>

struct TJobTime {
    std::int64_t since = 0; // when the time began: the note of work, else the start
    long allowed = 0;       // seconds from then
    bool waiting = false;   // no note of work yet from a program that gives one
};

TJobTime JobTimeOf(const RunnerSettings& settings, const TJob& job);
// True when the running job's program has had more than its time.
bool JobOverdue(const RunnerSettings& settings, const TJob& job, std::time_t now);
