#pragma once
// The values a shell may give the columns of a task or of the settings, as
// COLUMN=VALUE. The column is looked up in the schema's own list, so SQL only
// ever names a column of the schema, never a word of the command line; the
// value is read by the column's kind and held to the ranges the window's
// fields hold (LimitsOf).
#include "shared/data/Schema.h"

#include <QVariant>
#include <string>
#include <string_view>
#include <vector>

struct ColumnValue {
    const ColumnDef* column; // an entry of the schema's list
    QVariant value;          // bool, int, or QString holding exactly the bytes given
};

// The columns of `table` (schema::TaskTableName or ConfigTableName) that the
// commands change, in the schema's order: those the window edits, and the
// settings that have a range of their own.
std::vector<const ColumnDef*> EditableColumns(std::string_view table);
// What a column is for and which values it takes, for the usage text.
std::string ColumnHelp(std::string_view table, const ColumnDef& column);

// Reads "COLUMN=VALUE" (the column's letter case does not matter). Throws
// EBadInput naming the column or the value and what is allowed.
ColumnValue ParseAssignment(std::string_view table, const std::string& text);
// Reads all of them; a column given twice is refused too.
std::vector<ColumnValue> ParseAssignments(std::string_view table,
                                          const std::vector<std::string>& texts);

// A stored value as the commands print it: yes or no, the number, or the
// text with its control characters escaped; an empty column as 0, no or
// nothing, as the programs read it.
std::string ShownValue(const ColumnDef& column, const QVariant& stored);
// Whether a stored boolean column reads as set (SQLite holds 0 and 1, the
// server true and false).
bool StoredBoolean(const QVariant& stored);
