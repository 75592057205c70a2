#include "shared/data/JobTableUpgrade.h"

#include "shared/data/JobRow.h"
#include "shared/data/Schema.h"
#include "shared/data/SqlSession.h"

#include <QHash>
#include <QStringList>

namespace {

QHash<QString, QString> declaredTypes(const TSqlSession& sql) {
    QHash<QString, QString> types;
    QString error;
    QSqlDatabase db = sql.Database();
    if (!DeclaredColumnTypes(db, schema::JobTableName, types, error))
        throw ESqlError(error.toStdString());
    return types;
}

// The byte columns that an older table still declares as text.
QStringList textColumns(const QHash<QString, QString>& types) {
    QStringList names;
    for (const auto& column : JobRowColumns()) {
        const auto type = types.find(QString(column.def.name).toLower());
        if (column.def.kind == FieldKind::Blob && type != types.end() && *type != "BLOB")
            names << column.def.name;
    }
    return names;
}

// A server changes a column's type in place, converting each value.
void convertOnServer(const TSqlSession& sql, const QStringList& columns) {
    QStringList changes;
    for (const auto& name : columns)
        changes
            << QString("ALTER COLUMN %1 TYPE BYTEA USING convert_to(%1, 'UTF8')").arg(Quoted(name));
    sql.Execute(QString("ALTER TABLE %1 %2").arg(Quoted(schema::JobTableName), changes.join(", ")));
}

// SQLite cannot change a column's type: the table is made anew beside the
// old one and takes its place, all in one transaction.
void rebuildFile(const TSqlSession& sql) {
    // The transaction takes the write lock first: two programs upgrading at
    // once take turns rather than both reading the old table and one
    // failing at its first write.
    sql.InTransaction([&] {
        const auto types = declaredTypes(sql);
        const QStringList text = textColumns(types);
        if (text.isEmpty())
            return; // another program was first
        const QString table = schema::JobTableName;
        const QString fresh = table + "_upgrade";
        sql.Execute(schema::CreateTableSql(fresh, schema::JobColumns(), SqlEngine::SQLite));
        QStringList names, values;
        for (const auto& column : JobRowColumns()) {
            if (!types.contains(QString(column.def.name).toLower()))
                continue;
            const QString name = Quoted(column.def.name);
            names << name;
            values << (text.contains(column.def.name) ? "CAST(" + name + " AS BLOB)" : name);
        }
        sql.Execute(QString("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                        .arg(Quoted(fresh), names.join(", "), values.join(", "), Quoted(table)));
        sql.Execute("DROP TABLE " + Quoted(table));
        sql.Execute(QString("ALTER TABLE %1 RENAME TO %2").arg(Quoted(fresh), Quoted(table)));
        for (const auto& statement : schema::RunnerTablesSql(SqlEngine::SQLite))
            sql.Execute(statement);
    });
}

// Columns of later versions come empty (0) to the rows of older jobs.
void addMissingColumns(const TSqlSession& sql, const QHash<QString, QString>& types) {
    for (const auto& column : JobRowColumns())
        if (!types.contains(QString(column.def.name).toLower()))
            sql.Execute(QString("ALTER TABLE %1 ADD COLUMN %2 %3")
                            .arg(Quoted(schema::JobTableName), Quoted(column.def.name),
                                 ColumnSql(column.def, sql.Engine())));
}

} // namespace

void UpgradeJobTable(const TSqlSession& sql) {
    const auto types = declaredTypes(sql);
    if (types.isEmpty())
        return;
    addMissingColumns(sql, types);
    const QStringList text = textColumns(types);
    if (text.isEmpty())
        return;
    if (sql.Shared())
        convertOnServer(sql, text);
    else
        rebuildFile(sql);
}
