#pragma once
// The columns of the shared database, in the order of their fields. The
// data module builds its fields from these lists and the set-up program its
// tables, so the two cannot drift apart.
#include "shared/data/Field.h"
#include "shared/data/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <vector>

struct ColumnDef {
    const char* name;
    FieldKind kind;
    int size; // characters, for strings
    // The value a row gets when an insert leaves the column out, and what the
    // upgrade gives the rows that exist when it adds the column.
    const char* defaultSql = nullptr;
};

namespace schema {

inline constexpr const char* TaskTableName = "Task";
inline constexpr const char* ConfigTableName = "config";
inline constexpr const char* DatabaseFileName = "scandor.db";
// The runner's own tables: the OCR jobs it handed off, and the runners
// working on the database. The configuration tool does not use them.
inline constexpr const char* JobTableName = "Job";
inline constexpr const char* RunnerTableName = "Runner";

const std::vector<ColumnDef>& TaskColumns();
const std::vector<ColumnDef>& ConfigColumns();
const std::vector<ColumnDef>& JobColumns();
const std::vector<ColumnDef>& RunnerColumns();
// The runner's tables and their indexes as statements that leave what
// exists: made by the set-up program and added to an older database by
// the upgrade.
QStringList RunnerTablesSql(SqlEngine engine);
// The columns that an older Runner table lacks: the last sign of life, in
// the database's clock, and why the runner took no file in its last pass.
const std::vector<ColumnDef>& RunnerUpgradeColumns();
// The columns that an older Task table lacks.
const std::vector<ColumnDef>& TaskUpgradeColumns();
// The columns that an older config table lacks: the time a page may take to
// render and an OCR program to run (both in seconds; 0 or empty takes the
// runner's default) and the days a finished job is kept (0: for ever).
const std::vector<ColumnDef>& ConfigUpgradeColumns();

// CREATE TABLE statement for a table of the given columns.
QString CreateTableSql(const QString& table, const std::vector<ColumnDef>& columns,
                       SqlEngine engine);

} // namespace schema
