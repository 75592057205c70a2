#pragma once
// Older databases kept the paths of a job as text, which loses every file
// name that is not UTF-8. The upgrade turns those columns into bytes, row
// by row, without losing a job.
class TSqlSession;

// Converts the path columns of the table Job to bytes where they are still
// text; nothing when they are bytes already or the table is missing.
// Throws ESqlError; a failed conversion leaves the table as it was.
void UpgradeJobTable(const TSqlSession& sql);
