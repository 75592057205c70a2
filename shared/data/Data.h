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

// How a program shows a message without the console (the tool: a dialog).
// Without a handler the message goes to standard error.
extern std::function<void(const std::string&)> ShowMessageDialog;
// The application's handler for errors that leave the module's creation
// (the tool: its error box). Without one: the console line of ShowMessageEx.
extern std::function<void(const std::string&)> ApplicationErrorHandler;

class TDM {
  public:
    // Creates the module and runs DataModuleCreate. Errors of the creation
    // are handed to ApplicationErrorHandler (the abort signal silently);
    // the module then exists, unconnected or with tables closed.
    // `programDir` is the folder beside which the database lies.
    explicit TDM(std::string programDir = {});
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

    // Points the database at <program folder>/Data, connects and upgrades.
    // True when connected; throws EDataSetError with the engine's text.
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
    // "! " + Msg on the console in ConsoleMode, else the dialog handler.
    void ShowMessageEx(const std::string& Msg);

  private:
    void DataModuleCreate();
    void myDatabaseAfterConnect();
    void UpdateDB();

    std::string programDir_;
};

// The one data module of the program.
extern TDM* DM;
