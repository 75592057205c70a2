#pragma once
// Older databases kept the paths of a job as text, which loses every file
// name that is not UTF-8. The upgrade turns those columns into bytes, row
// by row, without losing a job.
class TSqlSession;

// Adds the columns an older table Job lacks and converts its path columns
// to bytes where they are still text; nothing when it is up to date or
// missing.
// Throws ESqlError; a failed conversion leaves the table as it was.
void UpgradeJobTable(const TSqlSession& sql);
