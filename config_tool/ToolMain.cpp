#include "ToolMain.h"

#include "MainConfigFm.h"
#include "ToolApplication.h"

#include "platform/StopSignal.h"
#include "shared/data/Data.h"

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>

int RunConfigTool(QApplication& application, TDialogs& dialogs,
                  const std::function<void(TMainFm&)>& shown) {
    // Watched from the start: a stop during start-up is taken up as soon as
    // the loop runs, with the window there to save.
    const int stops = platform::stopSignalPipe();
    std::unique_ptr<QSocketNotifier> stopWatch;

    auto window = std::make_unique<TMainFm>(dialogs);
    auto dataModule = std::make_unique<TDM>(std::string(), DialogMessageSink(dialogs));
    DM = dataModule.get();
    window->BindDataModule();

    if (stops >= 0) {
        stopWatch = std::make_unique<QSocketNotifier>(stops, QSocketNotifier::Read);
        QObject::connect(stopWatch.get(), &QSocketNotifier::activated, window.get(),
                         [&stopWatch, &window, stops] {
                             if (platform::takeStopSignal(stops) == 0)
                                 return;
                             // One stop is enough; later ones find the loop ending.
                             stopWatch->setEnabled(false);
                             QCoreApplication::exit(window->CloseForStop() ? 0 : 1);
                         });
    } else {
        std::perror("ScandorConfig: no watch for SIGTERM, SIGHUP and SIGINT");
    }
    // A loop ended without the window's close (a quit from outside) still
    // saves: the closing steps do nothing once the database is closed.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, window.get(), [&window] {
        if (DM && DM->myDatabase.Connected())
            window->FormCloseQuery();
    });
    window->show();
    if (shown)
        shown(*window);
    int result = application.exec();

    stopWatch.reset();
    window.reset();
    DM = nullptr;
    dataModule.reset();
    return result;
}
