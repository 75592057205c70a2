// ScandorConfig: the window first, the data module second (it connects to
// Data/ beside the program and opens the tables), then the message loop.
#include "MainConfigFm.h"
#include "QtDialogs.h"
#include "ToolApplication.h"

#include "shared/data/Data.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    bool styled = SetUpApplication(application);
    TQtDialogs dialogs;
    InstallMessageHooks(dialogs);
    if (!styled)
        dialogs.ShowError(ApplicationTitle, QString("Stil '%1' nicht gefunden").arg(StyleName));

    auto window = std::make_unique<TMainFm>(dialogs);
    auto dataModule = std::make_unique<TDM>();
    DM = dataModule.get();
    window->BindDataModule();
    // A loop ended without the window's close (a quit from outside) still
    // saves: the closing steps do nothing once the database is closed.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, window.get(), [&window] {
        if (DM && DM->myDatabase.Connected())
            window->FormCloseQuery();
    });
    window->show();
    int result = application.exec();

    window.reset();
    DM = nullptr;
    dataModule.reset();
    RemoveMessageHooks();
    return result;
}
