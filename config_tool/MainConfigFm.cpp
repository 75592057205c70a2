#include "MainConfigFm.h"

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "DataMapper.h"
#include "Dialogs.h"
#include "HandleException.h"
#include "Pictures.h"
#include "SettingsPage.h"
#include "StatusPage.h"
#include "StoredRowCheck.h"
#include "TaskPanel.h"
#include "ToolApplication.h"

#include "shared/ProgramOptions.h"
#include "shared/data/Data.h"
#include "site/SiteSettings.h"
#include "site/TaskFolders.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QSessionManager>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <ctime>
#include <iostream>

namespace {

QAction* action(const QString& caption, const QIcon& picture, QObject* parent) {
    auto* result = new QAction(picture, caption, parent);
    result->setObjectName(caption);
    return result;
}

QFont tahoma(int pixels) {
    // Tahoma where it is installed, else a face as narrow, so that the
    // captions fit the places of the layout. (Font configuration would
    // answer a missing Tahoma with a wider face.)
    QFont font;
    QStringList installed = QFontDatabase::families();
    for (const char* family : {"Tahoma", "DejaVu Sans Condensed", "Liberation Sans Narrow"})
        if (installed.contains(family)) {
            font.setFamily(family);
            break;
        }
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TMainFm::TMainFm(TDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), ShellBrowserDialog(dialogs), dialogs_(dialogs) {
    setObjectName("MainFm");
    // The caption's version is the programs' own.
    setWindowTitle(QString::fromStdString("Konfigurator Scandor Pro Server " + ProjectVersion()));
    setFont(tahoma(11));
    setContextMenuPolicy(Qt::NoContextMenu); // the bar cannot be hidden or customised
    resize(831, 509);

    acClose = action("acClose", pictures::SaveAndClose(), this);
    acAdd = action("acAdd", pictures::Add(), this);
    acDelete = action("acDelete", pictures::Delete(), this);

    dxBarManagerBar1 = new QToolBar(this);
    dxBarManagerBar1->setObjectName("dxBarManagerBar1");
    dxBarManagerBar1->setMovable(false);
    dxBarManagerBar1->setFloatable(false);
    dxBarManagerBar1->setIconSize(QSize(16, 16));
    dxBarManagerBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    dxBarManagerBar1->setFixedHeight(22);
    dxBarManagerBar1->setStyleSheet("QToolBar { border: 0; padding: 0; spacing: 1px; }");
    dxBarManagerBar1->addAction(acClose);
    dxBarManagerBar1->addSeparator();
    dxBarManagerBar1->addAction(acAdd);
    dxBarManagerBar1->addAction(acDelete);
    for (QAction* a : {acClose, acAdd, acDelete})
        if (QWidget* button = dxBarManagerBar1->widgetForAction(a)) {
            button->installEventFilter(this); // no hints on the buttons
            button->setFocusPolicy(Qt::NoFocus);
        }
    addToolBar(Qt::TopToolBarArea, dxBarManagerBar1);

    cxPageControl = new QTabWidget(this);
    cxPageControl->setObjectName("cxPageControl");
    cxPageControl->setFont(tahoma(13));
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName("cxTabSheet1");
    DBCtrlGrid = new TDBCtrlGrid(cxTabSheet1);
    DBCtrlGrid->setObjectName("DBCtrlGrid");
    DBCtrlGrid->setFont(tahoma(11));
    auto* tasksLayout = new QVBoxLayout(cxTabSheet1);
    tasksLayout->setContentsMargins(0, 0, 0, 0);
    tasksLayout->addWidget(DBCtrlGrid);
    cxTabSheet2 = new TSettingsPage(nullptr);
    cxTabSheet2->setObjectName("cxTabSheet2");
    cxTabSheet2->setFont(tahoma(11));
    cxTabSheet3 = new TStatusPage(nullptr);
    cxTabSheet3->setObjectName("cxTabSheet3");
    cxTabSheet3->setFont(tahoma(11));
    cxPageControl->addTab(cxTabSheet1, "Tasks");
    cxPageControl->addTab(cxTabSheet2, "Konfiguration");
    cxPageControl->addTab(cxTabSheet3, "Status");
    cxPageControl->setCurrentIndex(0);
    setCentralWidget(cxPageControl);
    StatusLine = new QStatusBar(this);
    StatusLine->setObjectName("StatusLine");
    StatusLine->setSizeGripEnabled(false);
    setStatusBar(StatusLine);
    DBCtrlGrid->setFocus(Qt::OtherFocusReason);

    connectHandlers();
    connectCorrections();
}

TMainFm::~TMainFm() {
    // The bound controls go with the window; they must not follow the data
    // module any longer, whichever of the two is freed first.
    DBCtrlGrid->BeforeSettle = nullptr;
    taskCheck_.reset();
    DBCtrlGrid->SetDataSource(nullptr);
    cxTabSheet2->SetDataSource(nullptr);
}

TTaskPanel& TMainFm::Panel() const {
    return *DBCtrlGrid->Panel();
}

void TMainFm::connectHandlers() {
    auto guarded = [](auto handler) { return [handler] { Guarded(handler); }; };
    connect(acClose, &QAction::triggered, this, guarded([this] { acCloseExecute(); }));
    connect(acAdd, &QAction::triggered, this, guarded([this] { acAddExecute(); }));
    connect(acDelete, &QAction::triggered, this, guarded([this] { acDeleteExecute(); }));
    TTaskPanel& panel = Panel();
    connect(panel.BlankPageDBCheckBox, &TDBCheckBox::Click, this,
            guarded([this] { BlankPageDBCheckBoxClick(); }));
    connect(panel.SourceEdit, &TDBButtonEdit::ButtonClick, this,
            [this](int index) { Guarded([&] { cxDBButtonEdit1PropertiesButtonClick(index); }); });
    connect(panel.cxDBButtonEdit2, &TDBButtonEdit::ButtonClick, this,
            [this](int index) { Guarded([&] { cxDBButtonEdit2PropertiesButtonClick(index); }); });
    connect(panel.cxDBButtonEdit3, &TDBButtonEdit::ButtonClick, this,
            [this](int index) { Guarded([&] { cxDBButtonEdit3PropertiesButtonClick(index); }); });
    DBCtrlGrid->BeforeSettle = [this] { return checkTaskBeforeStore() == TaskStore::AsItIs; };
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            application, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) {
                if (!CommitData())
                    manager.cancel();
            },
            Qt::DirectConnection);
    }
}

void TMainFm::connectCorrections() {
    for (TDBSpinEdit* edit :
         {Panel().cxDBSpinEdit1, Panel().cxDBSpinEdit4, cxTabSheet2->cxDBSpinEdit2,
          cxTabSheet2->cxDBSpinEdit3, cxTabSheet2->cxDBSpinEdit5, cxTabSheet2->cxDBSpinEdit6,
          cxTabSheet2->cxDBSpinEdit7, cxTabSheet2->cxDBSpinEdit8})
        connect(edit, &TDBSpinEdit::Corrected, this,
                [this, edit](int typed, int stored) { showCorrection(*edit, typed, stored); });
}

void TMainFm::showCorrection(const TDBSpinEdit& edit, int typed, int stored) {
    // Long enough to be read after the eye has moved on to the next field.
    constexpr int shownMilliseconds = 20000;
    const ValueLimits limits = *edit.Limits();
    StatusLine->showMessage(QString("%1: %2 liegt außerhalb von %3 bis %4 und wurde auf %5 "
                                    "korrigiert.")
                                .arg(edit.Caption())
                                .arg(typed)
                                .arg(limits.min)
                                .arg(limits.max)
                                .arg(stored),
                            shownMilliseconds);
}

void TMainFm::BindDataModule() {
    if (!DM)
        return;
    taskCheck_ = std::make_unique<TStoredRowCheck>(DM->TaskTable, DM->myDatabase.ConnectionName());
    DBCtrlGrid->SetDataSource(&DM->dsTaskTable);
    cxTabSheet2->SetDataSource(&DM->dsConfigTable);
    connect(&DM->TaskTable, &TTable::afterPost, this,
            [this] { Guarded([this] { TaskTableAfterPost(); }); });
    // The status page reads the same database through a connection of its
    // own; without a connected database it has nothing to read.
    cxTabSheet3->SetProgramDir(DM->myDatabase.Connected()
                                   ? QFileInfo(DM->myDatabase.Directory()).absolutePath()
                                   : QString());
}

void TMainFm::closingSteps() {
    cxPageControl->setCurrentIndex(0);
    DBCtrlGrid->setFocus(Qt::OtherFocusReason);
    // The focus move hands the typed value over only in an active
    // window; these hand over what it left behind.
    DBCtrlGrid->Mapper().UpdateRecord();
    cxTabSheet2->Mapper().UpdateRecord();
    cxTabSheet3->Disconnect();
    if (!DM)
        return;
    if (checkTaskBeforeStore() == TaskStore::Stop)
        throw EAbort(); // the user keeps the window open; nothing more to say
    DM->AutoSaveData(DM->TaskTable);
    DM->AutoSaveData(DM->ConfigTable);
    DM->myDatabase.CloseDataSets();
    DM->myDatabase.Close();
}

bool TMainFm::FormCloseQuery() {
    return Guarded([this] { closingSteps(); });
}

bool TMainFm::CloseForStop() {
    stopping_ = true;
    try {
        closingSteps();
        return !taskNotStored_;
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
    }
    // The process ends anyway: what could not be saved is lost, but the
    // database is left closed.
    try {
        if (DM)
            DM->myDatabase.Close();
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
    }
    return false;
}

bool TMainFm::CommitData() {
    return FormCloseQuery();
}

void TMainFm::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TMainFm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TMainFm::acCloseExecute() {
    close();
}

void TMainFm::acAddExecute() {
    // Appending settles the current task: a value still in its editor
    // belongs to it.
    DBCtrlGrid->Mapper().UpdateRecord();
    if (checkTaskBeforeStore() == TaskStore::Stop)
        return;
    DM->TaskTable.Append();
    DM->TaskTableAktiv.SetAsBoolean(true);
    DM->TaskTable.Post();
}

void TMainFm::acDeleteExecute() {
    if (!dialogs_.AskYesNo("Warnung", "Möchten Sie diesen Task löschen?"))
        return;
    DM->TaskTable.Delete();
}

void TMainFm::BlankPageDBCheckBoxClick() {
    if (!Panel().BlankPageDBCheckBox->isChecked())
        return;
    dialogs_.ShowMessage(ApplicationTitle,
                         "Warnung! Es können vereinzelt auch bedruckte Seiten gelöscht werden.");
    if (DM->TaskTableBlankPageTol.AsInteger() == 0) {
        DM->dsTaskTable.Edit();
        DM->TaskTableBlankPageTol.SetAsInteger(24);
    }
}

void TMainFm::TaskTableAfterPost() {
    if (stopping_)
        return;
    const TaskSettings task = ReadTaskSettings(*DM);
    // The runner's own check decides, so that the tool warns of exactly
    // the tasks that the runner will skip.
    const auto alias = FindFolderAlias(task.id, task.source, task.destination, task.backup,
                                       task.backupDateDir, std::time(nullptr));
    if (!alias)
        return;
    const QString which = alias->kind == TFolderAlias::Kind::SourceFolder
                              ? "Das Ziel- oder Backup Verzeichnis des Tasks %1 ist sein Quell "
                                "Verzeichnis."
                              : "Das Ziel Verzeichnis des Tasks %1 ist sein Backup Verzeichnis.";
    dialogs_.ShowWarning("Warnung", which.arg(task.id) +
                                        "\nDer Task ist gespeichert, wird aber vom Runner "
                                        "übersprungen, bis die Verzeichnisse verschieden sind.");
}

TMainFm::TaskStore TMainFm::checkTaskBeforeStore() {
    if (!DM || !taskCheck_ || !taskCheck_->Pending())
        return TaskStore::AsItIs;
    const StoredRow stored = taskCheck_->Compare(DBCtrlGrid->Mapper().BoundFields());
    if (stored == StoredRow::Unchanged)
        return TaskStore::AsItIs;
    const int id = DM->TaskTableID.AsInteger();
    if (stopping_) {
        // Nobody is there to choose: what is stored stays.
        std::cerr << QString("Task %1 wurde an anderer Stelle %2; die Änderungen dieses Fensters "
                             "sind nicht gespeichert.")
                         .arg(id)
                         .arg(stored == StoredRow::Deleted ? "gelöscht" : "geändert")
                         .toStdString()
                  << std::endl;
        DM->TaskTable.Cancel();
        taskNotStored_ = true;
        return TaskStore::Reloaded;
    }
    if (stored == StoredRow::Deleted) {
        dialogs_.ShowWarning("Warnung", QString("Der Task %1 wurde an anderer Stelle gelöscht.\n"
                                                "Die Änderungen dieses Fensters an ihm sind "
                                                "verworfen; die Liste wird neu geladen.")
                                            .arg(id));
        reloadTasks();
        return TaskStore::Reloaded;
    }
    switch (dialogs_.AskReloadOrOverwrite(
        "Warnung", QString("Der Task %1 wurde an anderer Stelle geändert, seit dieses Fenster ihn "
                           "gelesen hat.\n\nNeu laden: die gespeicherten Werte zeigen, die "
                           "Änderungen dieses Fensters verwerfen.\nÜberschreiben: die Werte "
                           "dieses Fensters speichern.")
                       .arg(id))) {
    case TDialogs::StoreConflict::Reload:
        reloadTasks();
        return TaskStore::Reloaded;
    case TDialogs::StoreConflict::Overwrite:
        overwriteTask();
        return TaskStore::AsItIs;
    case TDialogs::StoreConflict::Cancel:
        break;
    }
    return TaskStore::Stop;
}

void TMainFm::reloadTasks() {
    DM->TaskTable.Cancel();
    DM->RefreshData(DM->TaskTable);
}

void TMainFm::overwriteTask() {
    std::vector<std::pair<TField*, QVariant>> ours;
    for (TField* field : DBCtrlGrid->Mapper().BoundFields())
        ours.emplace_back(field, field->Value());
    const TTable::Bookmark row = DM->TaskTable.GetBookmark();
    // Read the row afresh and change it to this window's values: the table
    // writes the fields that differ from what it read, so every shown field
    // that differs from the stored row is written.
    reloadTasks();
    if (DM->TaskTable.GetBookmark() != row) {
        // Deleted between the question and now.
        dialogs_.ShowWarning("Warnung", "Der Task wurde an anderer Stelle gelöscht; die Liste ist "
                                        "neu geladen.");
        return;
    }
    DM->TaskTable.Edit();
    for (const auto& [field, value] : ours)
        if (field->Value() != value)
            field->SetValue(value);
}

void TMainFm::pickFolder(TDBButtonEdit& edit, TField& field) {
    if (!ShellBrowserDialog.Execute(this, edit.text()))
        return;
    // Text still typed into the picker's edit goes to the field first, so
    // that the chosen path replaces it even where it equals the field.
    DBCtrlGrid->Mapper().UpdateRecord();
    DM->TaskTable.Edit();
    field.SetAsString(ShellBrowserDialog.Path());
}

void TMainFm::cxDBButtonEdit1PropertiesButtonClick(int) {
    pickFolder(*Panel().SourceEdit, DM->TaskTableSource);
}

void TMainFm::cxDBButtonEdit2PropertiesButtonClick(int) {
    pickFolder(*Panel().cxDBButtonEdit2, DM->TaskTableDestination);
}

void TMainFm::cxDBButtonEdit3PropertiesButtonClick(int) {
    pickFolder(*Panel().cxDBButtonEdit3, DM->TaskTableBackup);
}
