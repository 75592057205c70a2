#include "ocr/PdfDate.h"

#include "platform/LocaleText.h"

#include <cctype>
#include <cstdio>

namespace glyphon {
namespace {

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

std::string format(const char* pattern, const PdfDate& d) {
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
    for (int* part : parts) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            break;
        if (!takeDigits(text, i, 2, *part))
            return std::nullopt;
    }
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
        d.second > 59)
        return std::nullopt;
    if (i < text.size()) {
        char sign = text[i++];
        if (sign == 'Z') {
            d.hasZone = true;
        } else if (sign == '+' || sign == '-') {
            int hours = 0, minutes = 0;
            if (!takeDigits(text, i, 2, hours) || hours > 23)
                return std::nullopt;
            if (i < text.size() && text[i] == '\'')
                ++i;
            if (i < text.size() && !takeDigits(text, i, 2, minutes))
                return std::nullopt;
            if (minutes > 59)
                return std::nullopt;
            d.hasZone = true;
            d.zoneMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
        } else {
            return std::nullopt;
        }
        // A trailing apostrophe ("+01'00'") and, after Z, a zero offset
        // ("Z00'00'") are common in the wild.
        while (i < text.size() &&
               (text[i] == '\'' || std::isdigit(static_cast<unsigned char>(text[i]))))
            ++i;
        if (i != text.size())
            return std::nullopt;
    }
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
    d.second = tm.tm_sec == 60 ? 59 : tm.tm_sec;
    d.hasZone = true;
    d.zoneMinutes = static_cast<int>(tm.tm_gmtoff / 60);
    return d;
}

} // namespace glyphon
