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
// else 1. When the database cannot be read the JSON and Prometheus formats
// still print a whole document that says so (the data module's messages go
// to standard error there), so a file written from them is never torn.
int RunStatus(StatusFormat format = StatusFormat::Text);
