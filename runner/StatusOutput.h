#pragma once
// `ScandorRun --status`: the site's figures (site/Status.h) printed as
// lines for people, or as a document for monitoring systems. Nothing here
// throws: a database that cannot be read is part of the output.
#include "site/Status.h"

#include <string>

// The figures as lines of text.
std::string FormatStatus(const TServiceStatus& status);
enum class StatusFormat {
    Text,       // lines for people
    Json,       // one JSON document, for monitoring systems
    Prometheus, // the Prometheus text format, for a textfile collector
};

// `ScandorRun --status`: prints the figures in the format; 0 when healthy,
// else 1. When the database cannot be used every format says so and the
// exit status is 1: the text names the cause once above "Status:
// ATTENTION"; JSON and Prometheus still print a whole document (the cause
// also goes to standard error), so a file written from them is never torn.
// The database is opened read-only.
int RunStatus(StatusFormat format = StatusFormat::Text);
