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
std::function<void(const std::string&)> ShowMessageDialog;
std::function<void(const std::string&)> ApplicationErrorHandler;
TDM* DM = nullptr;

namespace {

QString nextSessionName() {
    static std::atomic<int> sessions{0};
    return QString("DBSession_%1").arg(++sessions);
}

TTable& buildTable(TTable& table, const std::vector<ColumnDef>& columns) {
    for (const auto& c : columns)
        table.AddField(c.name, c.kind, c.size);
    return table;
}

TField& field(TTable& table, const char* name) {
    return *table.FindField(name);
}

} // namespace

TDM::TDM(std::string programDir)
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
      programDir_(programDir.empty() ? GetProgramDir() : std::move(programDir)) {
    myDatabase.RegisterTable(TaskTable);
    myDatabase.RegisterTable(ConfigTable);
    myDatabase.AfterConnect = [this] { myDatabaseAfterConnect(); };
    try {
        DataModuleCreate();
    } catch (const EAbort&) {
        // The message has been given already.
    } catch (const std::exception& e) {
        if (ApplicationErrorHandler)
            ApplicationErrorHandler(e.what());
        else
            ShowMessageEx(e.what());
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
    if (EngineOf(db) != SqlEngine::SQLite)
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
        if (connected)
            UpdateDB();
    } catch (const std::exception& e) {
        throw EDataSetError(e.what());
    }
    return connected;
}

void TDM::UpdateDB() {
    // Brings an older database up to date: adds the runner's tables and each
    // missing column of the newer Task table, turns the paths of older jobs
    // into bytes, leaves what exists, and is silent about failures.
    try {
        QSqlDatabase db = QSqlDatabase::database(myDatabase.ConnectionName(), false);
        QHash<QString, QString> columns;
        QString error;
        if (!DeclaredColumnTypes(db, schema::TaskTableName, columns, error))
            return;
        const QStringList present = columns.keys();
        if (present.isEmpty())
            return; // no Task table: nothing to upgrade
        const SqlEngine engine = EngineOf(db);
        for (const auto& statement : schema::RunnerTablesSql(engine)) {
            QSqlQuery create(db);
            create.exec(statement);
        }
        for (const auto& [table, newer] :
             {std::pair{schema::TaskTableName, &schema::TaskUpgradeColumns()},
              std::pair{schema::ConfigTableName, &schema::ConfigUpgradeColumns()},
              std::pair{schema::RunnerTableName, &schema::RunnerUpgradeColumns()}}) {
            QHash<QString, QString> existing;
            if (!DeclaredColumnTypes(db, table, existing, error) || existing.isEmpty())
                continue;
            for (const auto& column : *newer) {
                if (existing.contains(QString(column.name).toLower()))
                    continue;
                QSqlQuery alter(db);
                alter.exec(QString("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3")
                               .arg(table, column.name, ColumnSql(column, engine)));
            }
        }
        UpgradeJobTable(TSqlSession(myDatabase.ConnectionName()));
    } catch (...) {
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
        dataSet.EnableControls();
        ShowMessageEx(e.what());
        throw EAbort();
    }
    dataSet.EnableControls();
}

void TDM::OpenManyDataSet(std::initializer_list<TTable*> dataSets) {
    for (TTable* dataSet : dataSets) {
        OpenData(*dataSet);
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
        if (dataSet.Active() && !dataSet.IsEmpty()) {
            TTable::Bookmark mark = dataSet.GetBookmark();
            dataSet.DisableControls();
            try {
                dataSet.Close();
                dataSet.Open();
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
    if ((dataSet.State() == DataSetState::Edit && dataSet.Modified()) ||
        dataSet.State() == DataSetState::Insert)
        dataSet.Post();
}

void TDM::ShowMessageEx(const std::string& Msg) {
    if (ConsoleMode) {
        std::string line = "! " + Msg + "\n";
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
            std::fflush(stdout) != 0)
            throw EInOutError("I/O error writing to the console");
        return;
    }
    if (ShowMessageDialog)
        ShowMessageDialog(Msg);
    else
        std::cerr << Msg << std::endl;
}
