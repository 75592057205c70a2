/*
 * Turns moments and month numbers into text through the C library, in whatever locale
 * useEnvironmentLocale has set; before that call the plain C locale applies.
 */
#include "platform/LocaleText.h"

#include <clocale>
#include <langinfo.h>

namespace platform {

void useEnvironmentLocale() { std::setlocale(LC_ALL, ""); }

std::tm localCalendar(std::time_t moment) {
    std::tm tm{};
    ::localtime_r(&moment, &tm);
    return tm;
}

std::string localTimestamp(const struct timespec& moment) {
    std::tm tm = localCalendar(moment.tv_sec);
    // The whole first millisecond counts as midnight: 00:00:00.0005 gives the date alone,
    // 00:00:00.001 the date and time.
    bool midnight = tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0 && moment.tv_nsec < 1000000;
    char buffer[128];
    size_t n = std::strftime(buffer, sizeof buffer, midnight ? "%x" : "%x %X", &tm);
    return std::string(buffer, n);
}

std::string localTimestampNow() {
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return localTimestamp(now);
}

std::string longMonthName(int month) {
    if (month < 1 || month > 12)
        return {};
    return ::nl_langinfo(static_cast<nl_item>(MON_1 + month - 1));
}

} // namespace platform
