// ScandorConfigPicture <folder with Data> <out.png> [<status.png>]: renders
// the window of the tool, filled from the database in <folder>/Data, to a
// PNG file, and its page "Status" to a second one when asked, without a
// display. Nothing is written to the database. Exit code 0 when the
// pictures were written, 1 when the database could not be read or a file
// not written, 2 for wrong arguments.
#include "MainConfigFm.h"
#include "QtDialogs.h"
#include "ToolApplication.h"

#include "shared/data/Data.h"

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <folder with Data> <out.png> [<status.png>]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetUpApplication(application);
    // A picture is made unattended: messages go to standard error.
    auto report = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };

    TQtDialogs dialogs;
    auto window = std::make_unique<TMainFm>(dialogs);
    auto dataModule = std::make_unique<TDM>(argv[1], TMessageSink{report, report});
    DM = dataModule.get();
    window->BindDataModule();
    // A picture of an empty window would hide the fault: fail instead (the
    // data module has said why on standard error).
    bool filled = DM->TaskTable.Active() && DM->ConfigTable.Active();
    if (!filled) {
        window.reset();
        DM = nullptr;
        dataModule.reset();
        return 1;
    }
    window->show();
    QApplication::processEvents();
    // Without a display the pointer rests at the origin, on the first
    // command, which would be drawn hovered.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        widget->setAttribute(Qt::WA_UnderMouse, false);
        widget->update();
    }
    QApplication::processEvents();
    QPixmap picture = window->grab();
    bool saved = picture.save(QString::fromLocal8Bit(argv[2]), "PNG");
    const char* failed = saved ? nullptr : argv[2];
    if (saved && argc == 4) {
        // The page reads its figures as it shows.
        window->cxPageControl->setCurrentIndex(2);
        QApplication::processEvents();
        saved = window->grab().save(QString::fromLocal8Bit(argv[3]), "PNG");
        failed = saved ? nullptr : argv[3];
    }

    window.reset();
    DM = nullptr;
    dataModule.reset();
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", failed);
        return 1;
    }
    return 0;
}
