/*
 * Reads and changes the task and settings rows over a single data-module connection, which starts
 * read-only and is swapped for a writable one by the first command that writes. A command wraps
 * the connection's name in a TSqlSession, builds its SQL from the schema's column names and binds
 * the values, which arrive already parsed as ColumnValue lists. The four commands that write run
 * their statements inside InTransaction and report an unknown ID by throwing from within it. The
 * listings pass what they read through ShownValue, so they print the same forms that
 * ParseAssignment takes.
 */
#include "AdminDatabase.h"

#include "SetupErrors.h"
#include "shared/FolderAlias.h"
#include "shared/LogText.h"
#include "shared/data/SqlSession.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <stdexcept>

namespace {

// What a task gets when it is switched to blank-page removal without a
// tolerance: the window's value.
constexpr int DefaultBlankPageTolerance = 24;

QString taskTable() {
    return Quoted(schema::TaskTableName);
}

// Builds the SET part of an UPDATE and appends the values to `bound` in the same order as the
// question marks. A placeholder that follows in the statement, such as the one for the ID, must
// therefore be bound after this call. Source and Backup give "Source" = ?, "Backup" = ? and two
// bound values.
QString setList(const std::vector<ColumnValue>& values, QVariantList& bound) {
    QStringList parts;
    for (const auto& value : values) {
        parts << Quoted(value.column->name) + " = ?";
        bound << value.value;
    }
    return parts.join(", ");
}

// The names passed here are written in this code, not typed by a user, so a miss means that code
// and schema disagree; hence logic_error and not EBadInput.
const ColumnDef& taskColumn(const char* name) {
    for (const auto& column : schema::TaskColumns())
        if (std::string_view(column.name) == name)
            return column;
    throw std::logic_error(std::string("no task column ") + name);
}

bool gives(const std::vector<ColumnValue>& values, const char* column) {
    return std::any_of(values.begin(), values.end(), [&](const ColumnValue& value) {
        return std::string_view(value.column->name) == column;
    });
}

// Code points, which is how wide a terminal shows UTF-8 text in most cases.
size_t shownWidth(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "ä" is the bytes C3 A4 and
    // counts as one.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Works in two passes, since the padding of the first row depends on the widest cell of the last.
// The heading is an ordinary row here and widens its column like the others.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            widths.resize(std::max(widths.size(), row.size()));
            widths[i] = std::max(widths[i], shownWidth(row[i]));
        }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // The last cell gets no padding, so lines do not end in blanks. Elsewhere the gap is
            // at least two: in a column 2 wide, "7" is followed by 2 - 1 + 2 = 3 blanks. The
            // unsigned subtraction cannot wrap, because the first pass took the maximum over these
            // same cells.
            if (i + 1 < row.size())
                line += std::string(widths[i] - shownWidth(row[i]) + 2, ' ');
        }
        out += line + "\n";
    }
    return out;
}

} // namespace

// The folder is kept because writing() needs it to open the database a second time.
TAdminDatabase::TAdminDatabase(const std::string& folder)
    : folder_(folder), dm_(open(folder, DataAccess::ReadOnly)) {}

std::unique_ptr<TDM> TAdminDatabase::open(const std::string& folder, DataAccess access) {
    // What the data module reports while it connects and opens the tables
    // becomes the error; kept as long as the module, which may say more.
    auto problem = std::make_shared<std::string>();
    // Both sinks of the module share this function, so its messages end up in one string in the
    // order they came, joined by "; ".
    const auto keep = [problem](const std::string& message) {
        *problem += (problem->empty() ? "" : "; ") + message;
    };
    auto dm = std::make_unique<TDM>(folder, TMessageSink{keep, keep}, access);
    if (!dm->myDatabase.Connected() || !dm->TaskTable.Active() || !dm->ConfigTable.Active())
        throw std::runtime_error(
            problem->empty() ? "cannot open the database in " + folder + "/Data" : *problem);
    // The rows the module read on opening are not used: every command
    // reads what it needs inside its own transaction.
    dm->CloseManyDataSet({&dm->TaskTable, &dm->ConfigTable});
    return dm;
}

// Replaces the module on the first write and returns the same one afterwards; later reads then use
// the writable connection too. The old module is destroyed on the way, so a reference or
// connection name taken from reading() must not be kept across this call.
const TDM& TAdminDatabase::writing() const {
    if (dm_->myDatabase.Access() == DataAccess::ReadOnly) {
        dm_.reset();
        dm_ = open(folder_, DataAccess::ReadWrite);
    }
    return *dm_;
}

TAdminDatabase::~TAdminDatabase() = default;

std::string TAdminDatabase::TaskList() const {
    const TSqlSession sql(reading().myDatabase.ConnectionName());
    const ColumnDef& id = taskColumn("ID");
    // ID is not an editable column, so it is put in front by hand. Query, heading and cells all
    // follow this one list, which is why value i of a result row belongs to columns[i].
    std::vector<const ColumnDef*> columns = {&id};
    for (const ColumnDef* column : EditableColumns(schema::TaskTableName))
        columns.push_back(column);
    QStringList names;
    std::vector<std::string> heading;
    for (const ColumnDef* column : columns) {
        names << Quoted(column->name);
        heading.emplace_back(column->name);
    }
    std::vector<std::vector<std::string>> rows = {heading};
    QSqlQuery query =
        sql.Run("SELECT " + names.join(", ") + " FROM " + taskTable() + " ORDER BY \"ID\"");
    while (query.next()) {
        std::vector<std::string> row;
        for (size_t i = 0; i < columns.size(); ++i)
            row.push_back(ShownValue(*columns[i], query.value(static_cast<int>(i))));
        // An empty folder shows as "", not as a gap in the table.
        for (auto& cell : row)
            if (cell.empty())
                cell = "\"\"";
        rows.push_back(std::move(row));
    }
    return alignedTable(rows);
}

int TAdminDatabase::AddTask(const std::vector<ColumnValue>& values) const {
    const TSqlSession sql(writing().myDatabase.ConnectionName());
    // The options of a task that ScandorSetup --task adds; every value given
    // replaces its default.
    std::vector<std::pair<const char*, QVariant>> row = {
        {"Aktiv", true},
        {"PDFA1", false},
        {"FileLiveTime", 0},
        {"BlankPageDel", false},
        {"BlankPageTol", DefaultBlankPageTolerance},
        {"BackupDateDir", false},
        {"PDFTextIgnore", false},
    };
    QStringList columns;
    QVariantList bound;
    // A default is left out when the caller gives that column, so the INSERT names no column
    // twice. With Source and BlankPageDel given, six of the seven defaults remain and eight
    // columns are stored. The three folders have no default: one that is not given is not named in
    // the INSERT at all.
    for (const auto& [name, value] : row)
        if (!gives(values, name)) {
            columns << taskColumn(name).name;
            bound << value;
        }
    for (const auto& value : values) {
        columns << value.column->name;
        bound << value.value;
    }
    qint64 id = 0;
    sql.InTransaction([&] { id = sql.Insert(schema::TaskTableName, columns, bound); });
    return static_cast<int>(id);
}

void TAdminDatabase::ChangeTask(int id, const std::vector<ColumnValue>& values) const {
    const TSqlSession sql(writing().myDatabase.ConnectionName());
    // A failed command changes nothing.
    sql.InTransaction([&] {
        QSqlQuery current =
            sql.Run("SELECT \"BlankPageTol\" FROM " + taskTable() + " WHERE \"ID\" = ?", {id});
        if (!current.next())
            throw EBadInput("there is no task " + std::to_string(id));
        // A tolerance of NULL counts as 0, that is, as not set.
        const int tolerance = current.value(0).isNull() ? 0 : current.value(0).toInt();
        // Ends the SELECT, so that its result is no longer open when the UPDATE runs on the same
        // connection.
        current.finish();

        // As in the window: blank-page removal switched on without a
        // tolerance gets the default one.
        std::vector<ColumnValue> changes = values;
        const bool removing = std::any_of(changes.begin(), changes.end(), [](const ColumnValue& v) {
            return std::string_view(v.column->name) == "BlankPageDel" && v.value.toBool();
        });
        // With a stored tolerance of 0, BlankPageDel=yes alone also sets BlankPageTol to 24. A
        // stored 30 stays, and a tolerance given in the same command wins, even a 0.
        if (removing && tolerance == 0 && !gives(changes, "BlankPageTol"))
            changes.push_back({&taskColumn("BlankPageTol"), DefaultBlankPageTolerance});

        QVariantList bound;
        const QString assignments = setList(changes, bound);
        // The ID comes last because its question mark stands in the WHERE clause, behind those of
        // setList.
        bound << id;
        sql.Run("UPDATE " + taskTable() + " SET " + assignments + " WHERE \"ID\" = ?", bound);
    });
}

void TAdminDatabase::RemoveTask(int id) const {
    const TSqlSession sql(writing().myDatabase.ConnectionName());
    sql.InTransaction([&] {
        // The number of deleted rows shows whether the task was there, which saves a SELECT
        // beforehand.
        if (sql.Run("DELETE FROM " + taskTable() + " WHERE \"ID\" = ?", {id}).numRowsAffected() < 1)
            throw EBadInput("there is no task " + std::to_string(id));
    });
}

// An unknown ID gives an empty list here, not an error as in ChangeTask. Otherwise there are at
// most four warnings: one for each missing folder, then one for folders that coincide.
std::vector<std::string> TAdminDatabase::TaskFolderWarnings(int id) const {
    const TSqlSession sql(reading().myDatabase.ConnectionName());
    QSqlQuery query = sql.Run("SELECT \"Source\", \"Destination\", \"Backup\", \"BackupDateDir\" "
                              "FROM " +
                                  taskTable() + " WHERE \"ID\" = ?",
                              {id});
    if (!query.next())
        return {};
    const std::string source = TextOf(query.value(0));
    const std::string destination = TextOf(query.value(1));
    const std::string backup = TextOf(query.value(2));
    const bool backupDateDir = StoredBoolean(query.value(3));
    std::vector<std::string> warnings;
    // The runner may work on another machine, where the shares are mounted:
    // a folder missing here is said, not refused.
    for (const auto& [what, path] :
         {std::pair{"source", &source}, std::pair{"destination", &destination},
          std::pair{"backup", &backup}})
        if (!platform::isDirectory(*path))
            warnings.push_back(std::string("the ") + what + " folder " +
                               EscapeControlCharacters(*path) +
                               " does not exist here; a runner skips the task while it is "
                               "missing where the runner works");
    if (auto alias =
            FolderAliasMessage(id, source, destination, backup, backupDateDir, std::time(nullptr)))
        warnings.push_back(EscapeControlCharacters(*alias) +
                           "; the task is stored, but the runner skips it until the folders "
                           "differ");
    return warnings;
}

std::string TAdminDatabase::SettingsList() const {
    const TSqlSession sql(reading().myDatabase.ConnectionName());
    const auto columns = EditableColumns(schema::ConfigTableName);
    QStringList names;
    for (const ColumnDef* column : columns)
        names << Quoted(column->name);
    // Sorting by the physical row ID picks the same row that ChangeSettings updates.
    const QString rowId = PhysicalRowIdColumn(sql.Engine());
    QSqlQuery query = sql.Run("SELECT " + names.join(", ") + " FROM " +
                              Quoted(schema::ConfigTableName) + " ORDER BY " + rowId + " LIMIT 1");
    // Without a row every setting reads empty, as in the programs.
    const bool found = query.next();
    // A missing row is replaced by null values, which ShownValue turns into 0, no or nothing; the
    // query is not asked for a value it does not have.
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i)
        out += std::string(columns[i]->name) + "=" +
               ShownValue(*columns[i], found ? query.value(static_cast<int>(i)) : QVariant()) +
               "\n";
    return out;
}

void TAdminDatabase::ChangeSettings(const std::vector<ColumnValue>& values) const {
    const TSqlSession sql(writing().myDatabase.ConnectionName());
    const QString table = Quoted(schema::ConfigTableName);
    const QString rowId = PhysicalRowIdColumn(sql.Engine());
    // The UPDATE and the INSERT that may follow share one transaction, so the table is not left
    // between the two.
    sql.InTransaction([&] {
        QVariantList bound;
        const QString assignments = setList(values, bound);
        // The programs read and edit only the first row.
        const int changed =
            sql.Run("UPDATE " + table + " SET " + assignments + " WHERE " + rowId + " = (SELECT " +
                        rowId + " FROM " + table + " ORDER BY " + rowId + " LIMIT 1)",
                    bound)
                .numRowsAffected();
        // In an empty table the subquery finds no row and the UPDATE changes none. The INSERT then
        // names just the given columns and can use `bound` again, since setList filled it in the
        // order of `values`.
        if (changed < 1) {
            QStringList columns, marks;
            for (const auto& value : values) {
                columns << Quoted(value.column->name);
                marks << "?";
            }
            sql.Run("INSERT INTO " + table + " (" + columns.join(", ") + ") VALUES (" +
                        marks.join(", ") + ")",
                    bound);
        }
    });
}
