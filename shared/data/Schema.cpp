#include "shared/data/Schema.h"

#include <QStringList>

namespace schema {

const std::vector<ColumnDef>& TaskColumns() {
    static const std::vector<ColumnDef> columns = {
        {"ID", FieldKind::AutoInc, 0},          {"Aktiv", FieldKind::Boolean, 0},
        {"Description", FieldKind::Blob, 0},    {"Source", FieldKind::String, 512},
        {"Destination", FieldKind::String, 512}, {"Backup", FieldKind::String, 512},
        {"Rekursiv", FieldKind::Boolean, 0},    {"PDFTextIgnore", FieldKind::Boolean, 0},
        {"MetaTagIgnore", FieldKind::Boolean, 0}, {"PDFA1", FieldKind::Boolean, 0},
        {"FileLiveTime", FieldKind::Integer, 0}, {"BlankPageDel", FieldKind::Boolean, 0},
        {"BlankPageTol", FieldKind::Integer, 0}, {"BackupDateDir", FieldKind::Boolean, 0},
    };
    return columns;
}

const std::vector<ColumnDef>& ConfigColumns() {
    static const std::vector<ColumnDef> columns = {
        {"WaitForNextRun", FieldKind::Integer, 0}, {"WaitFoNextFile", FieldKind::Integer, 0},
        {"OcrAppName", FieldKind::String, 125},    {"OcrAppPath", FieldKind::String, 256},
        {"OcrAppParam", FieldKind::String, 256},   {"TempDir", FieldKind::String, 256},
        {"UseExOCR", FieldKind::Boolean, 0},
    };
    return columns;
}

const std::vector<ColumnDef>& TaskUpgradeColumns() {
    static const std::vector<ColumnDef> columns = {
        {"BlankPageDel", FieldKind::Boolean, 0},
        {"BlankPageTol", FieldKind::Integer, 0},
        {"BackupDateDir", FieldKind::Boolean, 0},
    };
    return columns;
}

QString SqlType(const ColumnDef& column) {
    switch (column.kind) {
    case FieldKind::AutoInc:
        return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case FieldKind::Boolean:
        return "BOOLEAN";
    case FieldKind::Integer:
        return "INTEGER";
    case FieldKind::Blob:
        return "BLOB";
    case FieldKind::String:
        return QString("VARCHAR(%1)").arg(column.size);
    }
    return {};
}

QString CreateTableSql(const QString& table, const std::vector<ColumnDef>& columns) {
    QStringList parts;
    for (const auto& c : columns)
        parts << QString("\"%1\" %2").arg(c.name, SqlType(c));
    return QString("CREATE TABLE \"%1\" (%2)").arg(table, parts.join(", "));
}

} // namespace schema
