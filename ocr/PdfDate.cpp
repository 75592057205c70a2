/*
 * Reads PDF date texts into a PdfDate and writes that record out again in PDF or XMP form. Parsing
 * runs left to right with one index that the helpers move forward: digits first, then the calendar
 * check, then the zone. Both output forms share the same two formatting helpers, so they differ
 * only in their patterns.
 */
#include "ocr/PdfDate.h"

#include "platform/LocaleText.h"

#include <cctype>
#include <cstdio>

namespace glyphon {
namespace {

// Needs exactly `count` digits. The index moves only on success, but `value` may already be
// overwritten when this fails.
bool takeDigits(const std::string& s, size_t& i, int count, int& value) {
    if (i + count > s.size())
        return false;
    value = 0;
    for (int k = 0; k < count; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(s[i + k])))
            return false;
        value = value * 10 + (s[i + k] - '0');
    }
    i += count;
    return true;
}

// `month` must lie in 1..12, because it indexes the table. 1900 is no leap year, 2000 is one.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The rest of the text as an offset from UTC: hours, and optionally an
// apostrophe, minutes and a closing apostrophe ("01", "01'", "01'00",
// "01'00'", "0100"). Anything after that makes it no date.
bool takeOffset(const std::string& s, size_t& i, int& minutes) {
    int hours = 0, mins = 0;
    if (!takeDigits(s, i, 2, hours) || hours > 23)
        return false;
    if (i < s.size() && s[i] == '\'')
        ++i;
    // The text may end after the hours, so "01" gives 60 minutes. If anything is left, it must
    // begin with two digits: "01'0" fails.
    if (i < s.size()) {
        if (!takeDigits(s, i, 2, mins) || mins > 59)
            return false;
        if (i < s.size() && s[i] == '\'')
            ++i;
    }
    minutes = hours * 60 + mins;
    return i == s.size();
}

std::string format(const char* pattern, const PdfDate& d) {
    // Every pattern must take exactly six ints in this order, year to second.
    char text[64];
    std::snprintf(text, sizeof text, pattern, d.year, d.month, d.day, d.hour, d.minute, d.second);
    return text;
}

} // namespace

std::optional<PdfDate> parsePdfDate(const std::string& text) {
    PdfDate d;
    size_t i = text.rfind("D:", 0) == 0 ? 2 : 0;
    if (!takeDigits(text, i, 4, d.year))
        return std::nullopt;
    int* parts[] = {&d.month, &d.day, &d.hour, &d.minute, &d.second};
    // Stops at the first non-digit and leaves the remaining parts at their defaults: "202503" is
    // midnight on 1 March 2025. A lone digit, as in "20253", is refused.
    for (int* part : parts) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            break;
        if (!takeDigits(text, i, 2, *part))
            return std::nullopt;
    }
    // The month is tested before daysInMonth uses it as an index; keep this order.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) ||
        d.hour > 23 || d.minute > 59 || d.second > 59)
        return std::nullopt;
    if (i == text.size())
        return d;
    const char sign = text[i++];
    int offset = 0;
    if (sign == 'Z') {
        // "Z00'00'" is common in the wild: a zero offset written out.
        if (i < text.size() && (!takeOffset(text, i, offset) || offset != 0))
            return std::nullopt;
    } else if (sign == '+' || sign == '-') {
        if (!takeOffset(text, i, offset))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    d.hasZone = true;
    // "-05'30'" arrives as 330 minutes and is stored as -330.
    d.zoneMinutes = sign == '-' ? -offset : offset;
    return d;
}

namespace {
// The offset from UTC: "Z", or sign, hours and minutes in the given form
// ("%c%02d'%02d'" for PDF, "%c%02d:%02d" for XMP); nothing without a zone.
std::string zoneText(const PdfDate& d, const char* form) {
    if (!d.hasZone)
        return {};
    if (d.zoneMinutes == 0)
        return "Z";
    // Splitting the magnitude keeps the sign out of both numbers: -330 becomes 5 and 30, written
    // "-05'30'" for PDF.
    int m = d.zoneMinutes < 0 ? -d.zoneMinutes : d.zoneMinutes;
    char zone[16];
    std::snprintf(zone, sizeof zone, form, d.zoneMinutes < 0 ? '-' : '+', m / 60, m % 60);
    return zone;
}
} // namespace

std::string toPdfDateText(const PdfDate& d) {
    return format("D:%04d%02d%02d%02d%02d%02d", d) + zoneText(d, "%c%02d'%02d'");
}

std::string toXmpDateText(const PdfDate& d) {
    return format("%04d-%02d-%02dT%02d:%02d:%02d", d) + zoneText(d, "%c%02d:%02d");
}

PdfDate localPdfDate(std::time_t moment) {
    const std::tm tm = platform::localCalendar(moment);
    PdfDate d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    // A leap second is written as 59, since parsePdfDate accepts no 60.
    d.second = tm.tm_sec == 60 ? 59 : tm.tm_sec;
    d.hasZone = true;
    // tm_gmtoff counts seconds east of UTC: 3600 gives 60 minutes.
    d.zoneMinutes = static_cast<int>(tm.tm_gmtoff / 60);
    return d;
}

} // namespace glyphon
