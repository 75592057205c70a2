/*
 * Opens the database connection under a name of its own, adds columns the tables lack, and opens
 * the Task and config tables through their bound fields. The constructor drives this: it fills the
 * tables with columns, binds a reference to each field, sets the connect hook, and only then
 * connects, upgrades and opens. A database error travels upwards as an exception until one place
 * gives its text; from there EAbort carries the failure on without words. An upgrade failure of
 * the runners' tables is kept in the module, so that later connects end early.
 */
#include "shared/data/Data.h"

#include "shared/ClientRoutines.h"
#include "shared/data/JobTableUpgrade.h"
#include "shared/data/Schema.h"
#include "shared/data/SqlSession.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <cstdio>
#include <iostream>

bool ConsoleMode = false;
// Null until set from outside this class: the constructor does not enter itself here.
TDM* DM = nullptr;

namespace {

// Qt keeps connections by name, and adding one under a name in use replaces the old one, so each
// module needs its own: DBSession_1, then DBSession_2. The atomic counter keeps the names distinct
// across threads as well.
QString nextSessionName() {
    static std::atomic<int> sessions{0};
    return QString("DBSession_%1").arg(++sessions);
}

// Returns the table so that the call fits into the constructor's initialiser list, where the
// columns must exist before the field references are bound.
TTable& buildTable(TTable& table, const std::vector<ColumnDef>& columns) {
    for (const auto& c : columns)
        table.AddField(c.name, c.kind, c.size);
    return table;
}

// `name` must be a column that buildTable has added, for the result is dereferenced at once.
TField& field(TTable& table, const char* name) {
    return *table.FindField(name);
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order here. The data
// sources must therefore stay declared between the tables and the field references: initialising
// them is what adds the columns that field() looks up.
TDM::TDM(std::string programDir, TMessageSink sink, DataAccess access)
    : myDatabase(nextSessionName()), TaskTable("TaskTable", schema::TaskTableName, "ID"),
      ConfigTable("ConfigTable", schema::ConfigTableName, ""),
      dsTaskTable(buildTable(TaskTable, schema::TaskColumns())),
      dsConfigTable(buildTable(ConfigTable, schema::ConfigColumns())),
      TaskTableID(field(TaskTable, "ID")), TaskTableAktiv(field(TaskTable, "Aktiv")),
      TaskTableDescription(field(TaskTable, "Description")),
      TaskTableSource(field(TaskTable, "Source")),
      TaskTableDestination(field(TaskTable, "Destination")),
      TaskTableBackup(field(TaskTable, "Backup")), TaskTableRekursiv(field(TaskTable, "Rekursiv")),
      TaskTablePDFTextIgnore(field(TaskTable, "PDFTextIgnore")),
      TaskTableMetaTagIgnore(field(TaskTable, "MetaTagIgnore")),
      TaskTablePDFA1(field(TaskTable, "PDFA1")),
      TaskTableFileLiveTime(field(TaskTable, "FileLiveTime")),
      TaskTableBlankPageDel(field(TaskTable, "BlankPageDel")),
      TaskTableBlankPageTol(field(TaskTable, "BlankPageTol")),
      TaskTableBackupDateDir(field(TaskTable, "BackupDateDir")),
      ConfigTableWaitForNextRun(field(ConfigTable, "WaitForNextRun")),
      ConfigTableWaitFoNextFile(field(ConfigTable, "WaitFoNextFile")),
      ConfigTableOcrAppName(field(ConfigTable, "OcrAppName")),
      ConfigTableOcrAppPath(field(ConfigTable, "OcrAppPath")),
      ConfigTableOcrAppParam(field(ConfigTable, "OcrAppParam")),
      ConfigTableTempDir(field(ConfigTable, "TempDir")),
      ConfigTableUseExOCR(field(ConfigTable, "UseExOCR")),
      programDir_(programDir.empty() ? GetProgramDir() : std::move(programDir)),
      sink_(std::move(sink)) {
    // Access, tables and hook are all set before DataModuleCreate, which already opens the
    // connection.
    myDatabase.SetAccess(access);
    myDatabase.RegisterTable(TaskTable);
    myDatabase.RegisterTable(ConfigTable);
    myDatabase.AfterConnect = [this] { myDatabaseAfterConnect(); };
    try {
        // EAbort is itself a std::exception, so its handler has to come first; otherwise a message
        // already given would be reported again.
        DataModuleCreate();
    } catch (const EAbort&) {
        // The message has been given already.
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

TDM::~TDM() {
    // The tables go before the database object; close them while both exist.
    myDatabase.Close();
}

void TDM::DataModuleCreate() {
    if (ConnectDB())
        OpenManyDataSet({&TaskTable, &ConfigTable});
}

void TDM::myDatabaseAfterConnect() {
    // The runner reads while the tool writes: write-ahead logging lets both
    // go on at once. The set-up program sets it already; this only repairs
    // a database that lost it, and a busy database may refuse it harmlessly.
    QSqlDatabase db = QSqlDatabase::database(myDatabase.ConnectionName(), false);
    // The journal mode is a setting of SQLite alone, and changing it writes to the file, which a
    // read-only connection cannot do.
    if (EngineOf(db) != SqlEngine::SQLite || myDatabase.Access() == DataAccess::ReadOnly)
        return;
    QSqlQuery pragma(db);
    pragma.exec("PRAGMA journal_mode=WAL");
    pragma.finish();
}

bool TDM::ConnectDB() {
    myDatabase.SetDirectory(QString::fromStdString(programDir_ + "/Data"));
    bool connected = false;
    try {
        myDatabase.Open();
        connected = myDatabase.Connected();
        if (connected && myDatabase.Access() == DataAccess::ReadWrite)
            UpdateDB();
    } catch (const EAbort&) {
        // Passed on unchanged: the next handler would turn the silent abort into an error with a
        // text to show.
        throw;
    } catch (const std::exception& e) {
        throw EDataSetError(e.what());
    }
    return connected;
}

void TDM::UpdateDB() {
    // A failure said once already ends every later connect silently.
    if (!upgradeFailure_.empty())
        throw EAbort();
    // Brings an older database up to date: adds each missing column of the
    // newer Task and config tables and leaves what exists. Like the upgrade
    // statement it stands for, it ignores its failures: a table that then
    // lacks a column fails to open, with the engine's words.
    QSqlDatabase db = QSqlDatabase::database(myDatabase.ConnectionName(), false);
    QHash<QString, QString> columns;
    QString error;
    // A failed reading of the columns also ends here, without a message, and the runners' tables
    // below are then left alone too.
    if (!DeclaredColumnTypes(db, schema::TaskTableName, columns, error) || columns.isEmpty())
        return; // no Task table: nothing to upgrade
    const SqlEngine engine = EngineOf(db);
    for (const auto& [table, newer] :
         {std::pair{schema::TaskTableName, &schema::TaskUpgradeColumns()},
          std::pair{schema::ConfigTableName, &schema::ConfigUpgradeColumns()}}) {
        QHash<QString, QString> existing;
        if (!DeclaredColumnTypes(db, table, existing, error) || existing.isEmpty())
            continue;
        for (const auto& column : *newer) {
            // Names are looked up in lower case: a column PDFA1 is sought as "pdfa1".
            if (existing.contains(QString(column.name).toLower()))
                continue;
            QSqlQuery alter(db);
            alter.exec(QString("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3")
                           .arg(table, column.name, ColumnSql(column, engine)));
        }
    }
    // The runners' own tables: runners working on a table that cannot hold
    // what they write would lose track of their jobs. A failure is said and
    // ends the program.
    const TSqlSession sql(myDatabase.ConnectionName());
    try {
        // These run first, so that the columns are read from the table as the statements leave it.
        for (const auto& statement : schema::RunnerTablesSql(engine))
            sql.Execute(statement);
        QHash<QString, QString> existing;
        // Unlike above, a failed reading is raised here, to take the same way out as a failed
        // statement.
        if (!DeclaredColumnTypes(db, schema::RunnerTableName, existing, error))
            throw ESqlError(error.toStdString());
        for (const auto& column : schema::RunnerUpgradeColumns())
            if (!existing.contains(QString(column.name).toLower()))
                sql.Execute(
                    QString("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3")
                        .arg(schema::RunnerTableName, column.name, ColumnSql(column, engine)));
        UpgradeJobTable(sql);
    } catch (const ESqlError& e) {
        // Kept before throwing: a text here makes the next UpdateDB throw EAbort at its start.
        // Other exceptions than ESqlError leave it empty, so the upgrade is then tried again.
        upgradeFailure_ =
            std::string("The job and runner tables cannot be brought up to date: ") + e.what();
        throw EDataSetError(upgradeFailure_);
    }
}

void TDM::DisConnectDB() {
    if (myDatabase.Connected())
        myDatabase.Close();
}

void TDM::OpenData(TTable& dataSet) {
    dataSet.DisableControls();
    try {
        if (dataSet.Active())
            dataSet.Close();
        dataSet.Open();
    } catch (const std::exception& e) {
        // Comes before the message, because ShowMessageEx may itself throw and the controls would
        // stay disabled.
        dataSet.EnableControls();
        ShowMessageEx(e.what());
        throw EAbort();
    }
    dataSet.EnableControls();
}

void TDM::OpenManyDataSet(std::initializer_list<TTable*> dataSets) {
    for (TTable* dataSet : dataSets) {
        OpenData(*dataSet);
        // Handlers of pending events may run here, while the later tables of the list are still
        // closed. Without an application object there are no events to process.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
}

void TDM::CloseManyDataSet(std::initializer_list<TTable*> dataSets) {
    for (TTable* dataSet : dataSets)
        if (dataSet->Active())
            dataSet->Close();
}

void TDM::RefreshData(TTable& dataSet) {
    try {
        // A closed or empty table has no row to return to, so it is simply opened afresh.
        if (dataSet.Active() && !dataSet.IsEmpty()) {
            TTable::Bookmark mark = dataSet.GetBookmark();
            dataSet.DisableControls();
            try {
                dataSet.Close();
                dataSet.Open();
                // The row may have gone between closing and reopening; the table then stays where
                // Open put it.
                if (dataSet.BookmarkValid(mark))
                    dataSet.GotoBookmark(mark);
            } catch (...) {
                dataSet.EnableControls();
                throw;
            }
            dataSet.EnableControls();
        } else {
            OpenData(dataSet);
        }
    } catch (const std::exception& e) {
        ShowMessageEx(e.what());
        throw EAbort();
    }
}

void TDM::AutoSaveData(TTable& dataSet) {
    // An edit without changes is neither posted nor cancelled: the table stays in its Edit state.
    if ((dataSet.State() == DataSetState::Edit && dataSet.Modified()) ||
        dataSet.State() == DataSetState::Insert)
        dataSet.Post();
}

void TDM::ShowMessageEx(const std::string& Msg) {
    if (ConsoleMode) {
        std::string line = "! " + Msg + "\n";
        // fwrite may only fill the buffer, so a full disk or closed pipe can show up as late as
        // the flush; both results count.
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
            std::fflush(stdout) != 0)
            throw EInOutError("I/O error writing to the console");
        return;
    }
    if (sink_.message)
        sink_.message(Msg);
    else
        std::cerr << Msg << std::endl;
}

void TDM::ReportError(const std::string& error) {
    // An error function in the sink is used even in ConsoleMode; the console line is only the
    // fallback.
    if (sink_.error)
        sink_.error(error);
    else
        ShowMessageEx(error);
}
