#include "ToolMain.h"

#include "MainConfigFm.h"
#include "StopWatch.h"
#include "ToolApplication.h"

#include "shared/data/Data.h"

#include <QApplication>
#include <memory>

int RunConfigTool(QApplication& application, TDialogs& dialogs,
                  const std::function<void(TMainFm&)>& shown) {
    std::unique_ptr<TMainFm> window;
    // Watched from the start: a stop while a start-up error box shows
    // closes the box and is taken up as soon as the loop runs, with the
    // window there to save.
    TStopWatch stopWatch([&window] { return window && window->CloseForStop() ? 0 : 1; });

    window = std::make_unique<TMainFm>(dialogs);
    auto dataModule = std::make_unique<TDM>(std::string(), DialogMessageSink(dialogs));
    DM = dataModule.get();
    window->BindDataModule();

    // A loop ended without the window's close (a quit from outside) still
    // saves: the closing steps do nothing once the database is closed.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, window.get(), [&window] {
        if (DM && DM->myDatabase.Connected())
            window->FormCloseQuery();
    });
    if (!stopWatch.Requested()) {
        window->show();
        if (shown)
            shown(*window);
    }
    stopWatch.MainLoopStarts();
    int result = application.exec();

    window.reset();
    DM = nullptr;
    dataModule.reset();
    return result;
}
