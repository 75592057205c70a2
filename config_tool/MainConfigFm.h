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
#include "FolderDialog.h"

#include <QMainWindow>

class QAction;
class QTabWidget;
class QToolBar;
class TDBCtrlGrid;
class TDialogs;
class TField;
class TSettingsPage;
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

    // Handlers of the commands and controls.
    void acCloseExecute();
    void acAddExecute();
    void acDeleteExecute();
    void BlankPageDBCheckBoxClick();
    void cxDBButtonEdit1PropertiesButtonClick(int buttonIndex);
    void cxDBButtonEdit2PropertiesButtonClick(int buttonIndex);
    void cxDBButtonEdit3PropertiesButtonClick(int buttonIndex);

    QToolBar* dxBarManagerBar1;
    QAction* acClose;
    QAction* acAdd;
    QAction* acDelete;
    QTabWidget* cxPageControl;
    QWidget* cxTabSheet1;
    TSettingsPage* cxTabSheet2;
    TDBCtrlGrid* DBCtrlGrid;
    TFolderDialog ShellBrowserDialog;

    // The live controls of the current task's panel.
    TTaskPanel& Panel() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void pickFolder(TField& field);
    void connectHandlers();
    TDialogs& dialogs_;
};
