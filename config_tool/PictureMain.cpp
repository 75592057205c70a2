// ScandorConfigPicture <folder with Data> <out.png>: renders the window of
// the tool, filled from the database in <folder>/Data, to a PNG file,
// without a display. Nothing is written to the database.
#include "MainConfigFm.h"
#include "QtDialogs.h"
#include "ToolApplication.h"

#include "shared/data/Data.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder with Data> <out.png>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetUpApplication(application);
    // A picture is made unattended: messages go to standard error.
    auto report = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    ShowMessageDialog = report;
    ApplicationErrorHandler = report;

    TQtDialogs dialogs;
    auto window = std::make_unique<TMainFm>(dialogs);
    auto dataModule = std::make_unique<TDM>(argv[1]);
    DM = dataModule.get();
    window->BindDataModule();
    window->show();
    QApplication::processEvents();
    QPixmap picture = window->grab();
    bool saved = picture.save(QString::fromLocal8Bit(argv[2]), "PNG");

    window.reset();
    DM = nullptr;
    dataModule.reset();
    RemoveMessageHooks();
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
