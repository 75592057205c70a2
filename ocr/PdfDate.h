#pragma once
// PDF date texts ("D:20250301120000+01'00'") and their XMP form
// ("2025-03-01T12:00:00+01:00").
#include <ctime>
#include <optional>
#include <string>

namespace glyphon {

struct PdfDate {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool hasZone = false;
    int zoneMinutes = 0; // east of UTC
};

// Parses a PDF date; every part after the year is optional, as the format
// allows, and so is the "D:" prefix, which many writers leave out. The text
// must end with the date: nothing when anything follows the time zone, or
// when the text is not a date of the calendar.
std::optional<PdfDate> parsePdfDate(const std::string& text);

std::string toPdfDateText(const PdfDate& date);
std::string toXmpDateText(const PdfDate& date);

// The local time `moment`, with its offset from UTC.
PdfDate localPdfDate(std::time_t moment);

} // namespace glyphon
