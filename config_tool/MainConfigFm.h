#pragma once
// The one window of the configuration tool: the command bar, the page
// "Tasks" with the task grid and the page "Konfiguration" with the
// settings. It keeps no data of its own; every editor is bound to a field
// of the data module DM, which is created after the window (BindDataModule
// resolves the references then).
//
// The handlers catch nothing: an error they raise reaches the application's
// error box through the command that ran them, and the data keep the state
// reached before the failing step. Every box and the folder dialog go
// through `dialogs`.
//
// Before a changed task is stored (by a move to another task, acAdd or the
// closing steps) its stored row is compared with what this window read; a
// change or deletion made elsewhere meanwhile is put to the user instead of
// being overwritten or failing at every later save. The settings record
// is compared the same way before the closing steps store it.
#include "FolderDialog.h"

#include <QMainWindow>
#include <memory>
#include <set>

class QAction;
class QStatusBar;
class QTabWidget;
class QToolBar;
class TDBButtonEdit;
class TDBCtrlGrid;
class TDBSpinEdit;
class TDialogs;
class TField;
class TSettingsPage;
class TStatusPage;
class TStoredRowCheck;
class TTable;
class TTaskPanel;

class TMainFm : public QMainWindow {
    Q_OBJECT

  public:
    explicit TMainFm(TDialogs& dialogs, QWidget* parent = nullptr);
    ~TMainFm() override;

    // Binds the controls to DM.dsTaskTable and DM.dsConfigTable and shows
    // the first task and the settings record.
    void BindDataModule();

    // The closing steps: "Tasks" page, focus to the grid (typed values
    // reach their fields), save the task, save the settings, close the
    // tables and the database. False when a step failed: its error has
    // been shown and the window is to stay open.
    bool FormCloseQuery();
    // The session ends: the closing steps, without closing the window.
    bool CommitData();
    // The process is asked to end (SIGTERM, SIGHUP, SIGINT): the closing
    // steps without a box, since nobody may be there to answer one. A save
    // that fails, or a task change that would overwrite or follow a change
    // made elsewhere, is written to standard error (the change is not
    // stored) and the database is closed all the same. True when everything
    // pending was saved.
    bool CloseForStop();

    // Handlers of the commands and controls.
    void acCloseExecute();
    void acAddExecute();
    void acDeleteExecute();
    void BlankPageDBCheckBoxClick();
    void cxDBButtonEdit1PropertiesButtonClick(int buttonIndex);
    void cxDBButtonEdit2PropertiesButtonClick(int buttonIndex);
    void cxDBButtonEdit3PropertiesButtonClick(int buttonIndex);
    // The delete question, naming the current task: "Task 11" and its
    // source folder, or that it is a new one not yet stored.
    QString DeleteQuestion() const;
    // A task has been saved: warns when its destination or backup folder is
    // its source folder, which the runner refuses to work on.
    void TaskTableAfterPost();

    QToolBar* dxBarManagerBar1;
    QAction* acClose;
    QAction* acAdd;
    QAction* acDelete;
    QTabWidget* cxPageControl;
    QWidget* cxTabSheet1;
    TSettingsPage* cxTabSheet2;
    TStatusPage* cxTabSheet3;
    TDBCtrlGrid* DBCtrlGrid;
    TFolderDialog ShellBrowserDialog;
    // Says what the window did on its own, such as a corrected value.
    QStatusBar* StatusLine;

    // The live controls of the current task's panel.
    TTaskPanel& Panel() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // How a pending record (the current task, the settings) may be stored
    // after its stored row was looked at.
    enum class TaskStore {
        AsItIs,   // nothing changed elsewhere, or the user chose to overwrite
        Reloaded, // the change was dropped and the tasks read again
        Stop,     // the user cancelled: nothing is to be stored now
    };
    TaskStore checkTaskBeforeStore();
    // The same for the settings record, before the closing steps store it.
    TaskStore checkSettingsBeforeStore();
    void reloadTasks();
    void reloadRecord(TTable& table);
    // Puts this window's values of the settings over the stored row.
    void overwriteSettings();
    // A task added by acAdd is switched on once its three folders are
    // given, absolute.
    void activateWhenFoldersGiven();
    // Puts this window's values of the shown fields over the stored row.
    void overwriteTask();
    void pickFolder(TDBButtonEdit& edit, TField& field);
    void connectHandlers();
    void connectCorrections();
    void showCorrection(const TDBSpinEdit& edit, int typed, int stored);
    // The closing steps; an error leaves them where it happened.
    void closingSteps();
    TDialogs& dialogs_;
    std::unique_ptr<TStoredRowCheck> taskCheck_;
    std::unique_ptr<TStoredRowCheck> settingsCheck_;
    // IDs of tasks added in this run that wait for their folders.
    std::set<int> waitingForFolders_;
    // Set while closing for a stop: no box may open then.
    bool stopping_ = false;
    // A task change that the stop could not store.
    bool taskNotStored_ = false;
    // A settings change that the stop could not store.
    bool settingsNotStored_ = false;
};
