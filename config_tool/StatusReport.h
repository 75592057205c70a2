#pragma once
// The figures of `ScandorRun --status` in the window's language, for the
// page "Status": the same facts, line by line, in German.
#include <QString>
#include <ctime>

struct TServiceStatus;

// The figures as lines of text; `now` is the moment they were read.
QString GermanStatusText(const TServiceStatus& status, std::time_t now);
