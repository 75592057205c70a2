#pragma once
// `ScandorRun --status --json`: the figures of the status as one JSON
// document for monitoring systems. Names (paths, errors, hosts) are passed
// through Utf8Text (shared/VisibleText.h), so the document is valid UTF-8
// whatever bytes a file name holds. Nothing here throws.
//
//   {"status": "OK" | "ATTENTION", "time": <Unix seconds>,
//    "wait_for_next_run": <seconds>,
//    "tasks": [{"id", "source", "active", "waiting", "oldest_minutes",
//               "running", "queued", "overdue", "blank",
//               "failed": [{"file", "error", "time"}],
//               "unreadable": [{"file", "error", "time"}],
//               "problems": [{"kind", "text"}]}],
//    "runners": [{"host", "pid", "last_pass": <Unix seconds> | null, "late"}]}
//
// "failed" and "blank" count the last 24 hours; "problem" kinds are those of
// TaskProblemKindName. When the database cannot be read the document is
// {"status": "ATTENTION", "time": ..., "error": <why>, "tasks": [],
// "runners": []}.
#include "site/Status.h"

#include <ctime>
#include <string>

std::string StatusJson(const TServiceStatus& status, std::time_t now);
std::string StatusJsonFailure(const std::string& error, std::time_t now);
