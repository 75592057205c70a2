#pragma once
// The data module of both programs: the connection to the shared database,
// the tables Task and config with one field per column, their data sources,
// and the operations that open, reopen and save them and report messages.
#include "shared/data/DataSetErrors.h"
#include "shared/data/DataSource.h"
#include "shared/data/Database.h"
#include "shared/data/Table.h"

#include <functional>
#include <initializer_list>
#include <string>

// Messages of the data module go to the console ("! " lines) instead of a
// dialog. Set once by the runner before the data module is created.
extern bool ConsoleMode;

// Where a data module's messages go outside ConsoleMode. Each program gives
// its own: the tool its dialog and its error box, a status or a shell a
// collector.
struct TMessageSink {
    // What ShowMessageEx says; without one, standard error.
    std::function<void(const std::string&)> message;
    // An error that leaves the module's creation, and the application's
    // errors (ReportError); without one, ShowMessageEx.
    std::function<void(const std::string&)> error;
};

class TDM {
  public:
    // Creates the module and runs DataModuleCreate. Errors of the creation
    // go to the sink's error (the abort signal silently); the module then
    // exists, unconnected or with tables closed. `programDir` is the folder
    // beside which the database lies. Throws nothing of the database.
    // ReadOnly opens the SQLite file read-only and upgrades nothing (a
    // status or a listing must work without write access).
    explicit TDM(std::string programDir = {}, TMessageSink sink = {},
                 DataAccess access = DataAccess::ReadWrite);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    TDatabase myDatabase;
    TTable TaskTable;
    TTable ConfigTable;
    TDataSource dsTaskTable;
    TDataSource dsConfigTable;

    TField& TaskTableID;
    TField& TaskTableAktiv;
    TField& TaskTableDescription;
    TField& TaskTableSource;
    TField& TaskTableDestination;
    TField& TaskTableBackup;
    TField& TaskTableRekursiv;
    TField& TaskTablePDFTextIgnore;
    TField& TaskTableMetaTagIgnore;
    TField& TaskTablePDFA1;
    TField& TaskTableFileLiveTime;
    TField& TaskTableBlankPageDel;
    TField& TaskTableBlankPageTol;
    TField& TaskTableBackupDateDir;

    TField& ConfigTableWaitForNextRun;
    TField& ConfigTableWaitFoNextFile;
    TField& ConfigTableOcrAppName;
    TField& ConfigTableOcrAppPath;
    TField& ConfigTableOcrAppParam;
    TField& ConfigTableTempDir;
    TField& ConfigTableUseExOCR;

    // Points the database at <program folder>/Data, connects and upgrades
    // (read-write only).
    // True when connected; throws EDataSetError with the engine's text, or
    // with why the runners' tables cannot be upgraded, the first time, and
    // EAbort at every later try.
    bool ConnectDB();
    void DisConnectDB();

    // Closes the table if open and opens it; on failure reports the
    // message and throws EAbort. Bound controls are enabled again first.
    void OpenData(TTable& dataSet);
    // OpenData on each table in order; the first failure ends the list.
    void OpenManyDataSet(std::initializer_list<TTable*> dataSets);
    void CloseManyDataSet(std::initializer_list<TTable*> dataSets);
    // Reopens the table and returns to the row it stood on (or the first).
    void RefreshData(TTable& dataSet);
    // Writes a changed edit or any insert; nothing otherwise.
    void AutoSaveData(TTable& dataSet);
    // "! " + Msg on the console in ConsoleMode, else the sink's message.
    // Throws EInOutError when the console cannot be written.
    void ShowMessageEx(const std::string& Msg);
    // An error of the application, through the sink's error.
    void ReportError(const std::string& error);

  private:
    void DataModuleCreate();
    void myDatabaseAfterConnect();
    void UpdateDB();

    std::string programDir_;
    TMessageSink sink_;
    // Why the runners' tables could not be upgraded, once that was said.
    std::string upgradeFailure_;
};

// The one data module of the program.
extern TDM* DM;
