#include "shared/data/ValueLimits.h"

#include "shared/data/Schema.h"

namespace {

struct ColumnLimits {
    std::string_view table;
    std::string_view column;
    ValueLimits limits;
};

// A file older than a week is no longer being written; the blank-page
// tolerance outside 10..35 either keeps every page or drops pages with text;
// a pass at least every day and never a busy loop; at most an hour between
// two files; a page or an OCR run may take at most a day (0: the runner's
// default); a finished job is kept at most ten years (0: for ever); at most
// 256 OCR programs at once (0: one per processor core); a file may wait at
// most a week before the status calls it a problem (0: never); a document
// may take at most a day to render and use at most 1 TiB (0: the defaults);
// a temporary file nobody wrote for a day is left by somebody gone; a runner
// that is cut off gets at most an hour beyond its pauses to come back.
constexpr ColumnLimits limits[] = {
    {schema::TaskTableName, "FileLiveTime", {0, 10080}},
    {schema::TaskTableName, "BlankPageTol", {10, 35}},
    {schema::ConfigTableName, "WaitForNextRun", {1, 86400}},
    {schema::ConfigTableName, "WaitFoNextFile", {0, 3600}},
    {schema::ConfigTableName, "PageTimeLimit", {0, 86400}},
    {schema::ConfigTableName, "OcrTimeLimit", {0, 86400}},
    {schema::ConfigTableName, "JobRetentionDays", {0, 3650}},
    {schema::ConfigTableName, "MaxOcrJobs", {0, 256}},
    {schema::ConfigTableName, "WaitingAlarmMinutes", {0, 10080}},
    {schema::ConfigTableName, "RenderTimeLimit", {0, 86400}},
    {schema::ConfigTableName, "RenderMemoryLimit", {0, 1048576}},
    {schema::ConfigTableName, "LeftoverQuietSeconds", {1, 86400}},
    {schema::ConfigTableName, "ReconnectSeconds", {1, 3600}},
};

} // namespace

std::optional<ValueLimits> LimitsOf(std::string_view table, std::string_view column) {
    for (const auto& entry : limits)
        if (entry.table == table && entry.column == column)
            return entry.limits;
    return std::nullopt;
}
