#pragma once
// The columns of the shared database, in the order of their fields. The
// data module builds its fields from these lists and the set-up program its
// tables, so the two cannot drift apart.
#include "shared/data/Field.h"

#include <QString>
#include <vector>

struct ColumnDef {
    const char* name;
    FieldKind kind;
    int size; // characters, for strings
};

namespace schema {

inline constexpr const char* TaskTableName = "Task";
inline constexpr const char* ConfigTableName = "config";
inline constexpr const char* DatabaseFileName = "scandor.db";

const std::vector<ColumnDef>& TaskColumns();
const std::vector<ColumnDef>& ConfigColumns();
// The columns that an older Task table lacks.
const std::vector<ColumnDef>& TaskUpgradeColumns();

// SQL type of a column: INTEGER PRIMARY KEY AUTOINCREMENT, BOOLEAN,
// INTEGER, BLOB or VARCHAR(n).
QString SqlType(const ColumnDef& column);
// CREATE TABLE statement for a table of the given columns.
QString CreateTableSql(const QString& table, const std::vector<ColumnDef>& columns);

} // namespace schema
