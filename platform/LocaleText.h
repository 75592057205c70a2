#pragma once
// Date, time and month texts in the process's locale.
#include <ctime>
#include <string>

namespace platform {

// Takes the locale of the environment (LANG, LC_ALL...) for the whole
// process; called once at program start.
void useEnvironmentLocale();

// The local date in the locale's short form and the time in its long form,
// joined by one blank; at exactly midnight the date alone.
std::string localTimestamp(const struct timespec& moment);
std::string localTimestampNow();

// The locale's full name of the month (1 to 12) as UTF-8, e.g. "März".
std::string longMonthName(int month);

// Local broken-down time of a moment.
std::tm localCalendar(std::time_t moment);

} // namespace platform
