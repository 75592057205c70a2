#include "MainConfigFm.h"

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "DBTaskNumber.h"
#include "DBTextEdit.h"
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
#include <QLabel>
#include <QSessionManager>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <ctime>
#include <iostream>
#include <vector>

namespace {

QAction* action(const QString& caption, const QIcon& picture, QObject* parent) {
    auto* result = new QAction(picture, caption, parent);
    // The caption doubles as object name, so findChild finds the action under the same word.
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
            // The first installed name wins. With none of the three installed the font keeps the
            // application's default family and only its size is set.
            font.setFamily(family);
            break;
        }
    // Pixels rather than points, so that the text keeps its height in the fixed layout whatever
    // the screen's resolution.
    font.setPixelSize(pixels);
    return font;
}

// Long enough to be read after the eye has moved on to the next field.
constexpr int shownMilliseconds = 20000;

// The rule of a task's folder as the window holds it: empty (not yet
// given) or absolute. The runner, started by a service manager in a folder
// of its own, would read a relative path against that folder.
bool isAbsoluteOrEmpty(const QString& folder) {
    return folder.isEmpty() || folder.startsWith('/');
}

QString folderProblem(const QString& caption, const QString& typed,
                      const QString& example = "/srv/scan/eingang") {
    if (isAbsoluteOrEmpty(typed))
        return {};
    return QString("%1: „%2“ ist kein absoluter Pfad und wird so nicht gespeichert.\n"
                   "Ein Verzeichnis beginnt mit / (zum Beispiel %3).")
        .arg(caption, typed, example);
}

// The runner splits the parameters at blanks outside double quotes: a
// quote left open would take every later blank into one argument.
QString parameterProblem(const QString& typed) {
    if (typed.count('"') % 2 == 0)
        return {};
    return QString("OCR Programm Parameter: ein Anführungszeichen (\") in „%1“ ist nicht "
                   "geschlossen; so wird es nicht gespeichert.")
        .arg(typed);
}

const QString SettingsChangedText =
    "Die Einstellungen wurden an anderer Stelle geändert, seit dieses Fenster sie gelesen "
    "hat.\n\nNeu laden: die gespeicherten Werte zeigen, die Änderungen dieses Fensters "
    "verwerfen.\nÜberschreiben: die Werte dieses Fensters speichern.";
const QString SettingsDeletedText = "Die Einstellungen wurden an anderer Stelle gelöscht.\nDie "
                                    "Änderungen dieses Fensters an ihnen sind verworfen; sie "
                                    "werden neu geladen.";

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
    settingsCheck_.reset();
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
    DBCtrlGrid->BeforeSettle = [this] {
        // A typed folder that is refused stops the move, with its message.
        DBCtrlGrid->Mapper().UpdateRecord();
        return checkTaskBeforeStore() == TaskStore::AsItIs;
    };
    for (auto [edit, caption] : {std::pair{panel.SourceEdit, panel.cxLabel1},
                                 std::pair{panel.cxDBButtonEdit2, panel.cxLabel2},
                                 std::pair{panel.cxDBButtonEdit3, panel.cxLabel3}}) {
        const QString name = caption->text();
        edit->ValueCheck = [name](const QString& typed) { return folderProblem(name, typed); };
    }
    const QString programFolder = cxTabSheet2->cxLabel8->text();
    cxTabSheet2->cxDBTextEdit2->ValueCheck = [programFolder](const QString& typed) {
        return folderProblem(programFolder, typed, "/opt/ocr");
    };
    cxTabSheet2->cxDBTextEdit3->ValueCheck = parameterProblem;
    for (TDBTextEdit* edit : {static_cast<TDBTextEdit*>(panel.SourceEdit),
                              static_cast<TDBTextEdit*>(panel.cxDBButtonEdit2),
                              static_cast<TDBTextEdit*>(panel.cxDBButtonEdit3),
                              cxTabSheet2->cxDBTextEdit2, cxTabSheet2->cxDBTextEdit3})
        connect(edit, &TDBTextEdit::Refused, this, [this](const QString& problem) {
            StatusLine->showMessage(QString(problem).replace('\n', ' '), shownMilliseconds);
        });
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
    std::vector<TDBSpinEdit*> edits = cxTabSheet2->NumberEdits();
    edits.insert(edits.begin(), {Panel().cxDBSpinEdit1, Panel().cxDBSpinEdit4});
    for (TDBSpinEdit* edit : edits)
        connect(edit, &TDBSpinEdit::Corrected, this,
                [this, edit](int typed, int stored) { showCorrection(*edit, typed, stored); });
}

void TMainFm::showCorrection(const TDBSpinEdit& edit, int typed, int stored) {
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
    // Both programs use the first row of config, whichever it is.
    settingsCheck_ = std::make_unique<TStoredRowCheck>(
        DM->ConfigTable, DM->myDatabase.ConnectionName(), nullptr, StoredRowKind::FirstRowCounts);
    DBCtrlGrid->SetDataSource(&DM->dsTaskTable);
    cxTabSheet2->SetDataSource(&DM->dsConfigTable);
    connect(&DM->TaskTable, &TTable::afterPost, this,
            [this] { Guarded([this] { TaskTableAfterPost(); }); });
    connect(&DM->TaskTable, &TTable::recordChanged, this,
            [this] { Guarded([this] { activateWhenFoldersGiven(); }); });
    // The status page reads the same database through a connection of its
    // own; without a connected database it has nothing to read.
    cxTabSheet3->SetProgramDir(DM->myDatabase.Connected()
                                   ? QFileInfo(DM->myDatabase.Directory()).absolutePath()
                                   : QString());
}

void TMainFm::closingSteps() {
    cxPageControl->setCurrentIndex(0);
    // Typed values go to their fields before the focus moves: a refused
    // one then stops the close once, with its message, and its editor
    // keeps the focus and the text for the correction.
    DBCtrlGrid->Mapper().UpdateRecord();
    cxTabSheet2->Mapper().UpdateRecord();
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
    if (checkSettingsBeforeStore() == TaskStore::Stop)
        throw EAbort();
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
        return !taskNotStored_ && !settingsNotStored_;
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
    // The filter sits on the command buttons alone. Without it Qt would show the action's text,
    // such as "acAdd", as a hint.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TMainFm::acCloseExecute() {
    // close() leads to closeEvent, so this command and the window frame's close button run the
    // same closing steps.
    close();
}

void TMainFm::acAddExecute() {
    // Appending settles the current task: a value still in its editor
    // belongs to it.
    DBCtrlGrid->Mapper().UpdateRecord();
    if (checkTaskBeforeStore() == TaskStore::Stop)
        return;
    DM->TaskTable.Append();
    // Stored switched off: a task without its folders would only be
    // reported by every pass of the runner. It is switched on as soon as
    // its three folders are given (activateWhenFoldersGiven).
    DM->TaskTableAktiv.SetAsBoolean(false);
    DM->TaskTable.Post();
    const int id = DM->TaskTableID.AsInteger();
    waitingForFolders_.insert(id);
    StatusLine->showMessage(QString("%1 ist angelegt und wird aktiv, sobald Quell, Ziel und Backup "
                                    "Verzeichnis angegeben sind.")
                                .arg(TDBTaskNumber::Caption(id)),
                            shownMilliseconds);
}

void TMainFm::activateWhenFoldersGiven() {
    if (waitingForFolders_.empty() || !DM || DM->TaskTable.State() != DataSetState::Edit)
        return;
    const int id = DM->TaskTableID.AsInteger();
    if (!waitingForFolders_.count(id))
        return;
    if (DM->TaskTableAktiv.AsBoolean()) {
        waitingForFolders_.erase(id); // switched on by the user
        return;
    }
    for (TField* folder : {&DM->TaskTableSource, &DM->TaskTableDestination, &DM->TaskTableBackup})
        if (folder->AsString().isEmpty() || !isAbsoluteOrEmpty(folder->AsString()))
            return;
    waitingForFolders_.erase(id);
    DM->TaskTableAktiv.SetAsBoolean(true);
    StatusLine->showMessage(QString("%1 ist aktiv: seine drei Verzeichnisse sind angegeben.")
                                .arg(TDBTaskNumber::Caption(id)),
                            shownMilliseconds);
}

QString TMainFm::DeleteQuestion() const {
    QString question = "Möchten Sie diesen Task löschen?";
    if (!DM || !DM->TaskTable.Active())
        return question;
    if (DM->TaskTable.State() == DataSetState::Insert)
        return question + "\n\nNeuer Task, noch nicht gespeichert";
    if (DM->TaskTable.IsEmpty())
        return question;
    question += "\n\n" + TDBTaskNumber::Caption(DM->TaskTableID.AsInteger());
    const QString source = DM->TaskTableSource.AsString();
    if (!source.isEmpty())
        question += "\nQuell Verzeichnis: " + source;
    return question;
}

void TMainFm::acDeleteExecute() {
    if (!dialogs_.AskYesNo("Warnung", DeleteQuestion()))
        return;
    DM->TaskTable.Delete();
}

void TMainFm::BlankPageDBCheckBoxClick() {
    // Clearing the box needs no warning and leaves the tolerance as it is.
    if (!Panel().BlankPageDBCheckBox->isChecked())
        return;
    dialogs_.ShowMessage(ApplicationTitle,
                         "Warnung! Es können vereinzelt auch bedruckte Seiten gelöscht werden.");
    // Only a tolerance of 0 is replaced: 0 becomes 24, while 10 stays 10.
    if (DM->TaskTableBlankPageTol.AsInteger() == 0) {
        DM->dsTaskTable.Edit();
        DM->TaskTableBlankPageTol.SetAsInteger(24);
    }
}

void TMainFm::TaskTableAfterPost() {
    // The check below can end in a box, which nobody may be there to close during a stop.
    if (stopping_)
        return;
    // Reads the current task of DM, so the posted row must still be the current one.
    const TaskSettings task = ReadTaskSettings(*DM);
    // The runner's own check decides, so that the tool warns of exactly
    // the tasks that the runner will skip.
    const auto alias = FindFolderAlias(task.id, task.source, task.destination, task.backup,
                                       task.backupDateDir, std::time(nullptr));
    if (!alias)
        return;
    // Both texts need their %1, which is filled with the task's number below. The warning comes
    // after the save and undoes nothing.
    const QString which = alias->kind == TFolderAlias::Kind::SourceFolder
                              ? "Das Ziel- oder Backup Verzeichnis des Tasks %1 ist sein Quell "
                                "Verzeichnis."
                              : "Das Ziel Verzeichnis des Tasks %1 ist sein Backup Verzeichnis.";
    dialogs_.ShowWarning("Warnung", which.arg(task.id) +
                                        "\nDer Task ist gespeichert, wird aber vom Runner "
                                        "übersprungen, bis die Verzeichnisse verschieden sind.");
}

TMainFm::TaskStore TMainFm::checkTaskBeforeStore() {
    // Without a pending edit there is nothing to protect, so the stored row is not even looked at.
    if (!DM || !taskCheck_ || !taskCheck_->Pending())
        return TaskStore::AsItIs;
    const StoredRow stored = taskCheck_->Compare(DBCtrlGrid->Mapper().BoundFields());
    if (stored == StoredRow::Unchanged)
        return TaskStore::AsItIs;
    // Read before a branch cancels or reloads, because the table may stand on another row
    // afterwards.
    const int id = DM->TaskTableID.AsInteger();
    if (stopping_) {
        // Nobody is there to choose: what is stored stays.
        std::cerr << QString("Task %1 wurde an anderer Stelle %2; die Änderungen dieses Fensters "
                             "sind nicht gespeichert.")
                         .arg(id)
                         .arg(stored == StoredRow::Deleted ? "gelöscht" : "geändert")
                         .toStdString()
                  << std::endl;
        // Dropping the edit keeps the save that follows in closingSteps from writing it over the
        // other change.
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
        // The answer is the same when overwriteTask finds the row deleted; the edit has then been
        // dropped by its reload.
        return TaskStore::AsItIs;
    case TDialogs::StoreConflict::Cancel:
        // The edit stays pending and untouched, so the user can go on with it and is asked again
        // at the next attempt to store.
        break;
    }
    return TaskStore::Stop;
}

TMainFm::TaskStore TMainFm::checkSettingsBeforeStore() {
    if (!DM || !settingsCheck_ || !settingsCheck_->Pending())
        return TaskStore::AsItIs;
    const StoredRow stored = settingsCheck_->Compare(cxTabSheet2->Mapper().BoundFields());
    if (stored == StoredRow::Unchanged)
        return TaskStore::AsItIs;
    if (stopping_) {
        std::cerr << QString("Die Einstellungen wurden an anderer Stelle %1; die Änderungen "
                             "dieses Fensters sind nicht gespeichert.")
                         .arg(stored == StoredRow::Deleted ? "gelöscht" : "geändert")
                         .toStdString()
                  << std::endl;
        DM->ConfigTable.Cancel();
        settingsNotStored_ = true;
        return TaskStore::Reloaded;
    }
    if (stored == StoredRow::Deleted) {
        dialogs_.ShowWarning("Warnung", SettingsDeletedText);
        reloadRecord(DM->ConfigTable);
        return TaskStore::Reloaded;
    }
    switch (dialogs_.AskReloadOrOverwrite("Warnung", SettingsChangedText)) {
    case TDialogs::StoreConflict::Reload:
        reloadRecord(DM->ConfigTable);
        return TaskStore::Reloaded;
    case TDialogs::StoreConflict::Overwrite:
        overwriteSettings();
        return TaskStore::AsItIs;
    case TDialogs::StoreConflict::Cancel:
        break;
    }
    // The page with the change in question, for the user to look at.
    cxPageControl->setCurrentIndex(1);
    return TaskStore::Stop;
}

void TMainFm::reloadRecord(TTable& table) {
    table.Cancel();
    DM->RefreshData(table);
}

void TMainFm::overwriteSettings() {
    std::vector<std::pair<TField*, QVariant>> ours;
    for (TField* field : cxTabSheet2->Mapper().BoundFields())
        ours.emplace_back(field, field->Value());
    reloadRecord(DM->ConfigTable);
    // The first row counts, whichever it is now; none: the first change
    // makes one, as on an empty table.
    DM->dsConfigTable.Edit();
    for (const auto& [field, value] : ours)
        if (field->Value() != value)
            field->SetValue(value);
}

void TMainFm::reloadTasks() {
    reloadRecord(DM->TaskTable);
}

void TMainFm::overwriteTask() {
    // The values are copied out because the reload replaces them in the fields. The field pointers
    // are used again afterwards, so the field objects must survive a refresh.
    std::vector<std::pair<TField*, QVariant>> ours;
    for (TField* field : DBCtrlGrid->Mapper().BoundFields())
        ours.emplace_back(field, field->Value());
    const TTable::Bookmark row = DM->TaskTable.GetBookmark();
    // Read the row afresh and change it to this window's values: the table
    // writes the fields that differ from what it read, so every shown field
    // that differs from the stored row is written.
    reloadTasks();
    // If the row has gone, the table stands elsewhere, and going on would write these values into
    // a different task.
    if (DM->TaskTable.GetBookmark() != row) {
        // Deleted between the question and now.
        dialogs_.ShowWarning("Warnung", "Der Task wurde an anderer Stelle gelöscht; die Liste ist "
                                        "neu geladen.");
        return;
    }
    DM->TaskTable.Edit();
    // If the stored row differs in one field out of five, only that one is set. The row is left in
    // edit state; storing it is up to the caller's next step.
    for (const auto& [field, value] : ours)
        if (field->Value() != value)
            field->SetValue(value);
}

void TMainFm::pickFolder(TDBButtonEdit& edit, TField& field) {
    if (!ShellBrowserDialog.Execute(this, edit.text()))
        return;
    // The chosen path replaces what is still typed into the picker's edit
    // (a refused relative path too); what is typed into the others goes
    // to their fields first.
    DBCtrlGrid->Mapper().Revert(edit);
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
