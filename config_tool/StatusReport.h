#pragma once
// The figures of `ScandorRun --status` in the window's language, for the
// page "Status": the same facts, line by line, in German.
#include <QString>

struct TServiceStatus;

// The figures as lines of text.
QString GermanStatusText(const TServiceStatus& status);
