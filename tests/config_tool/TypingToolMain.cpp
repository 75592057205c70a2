// The configuration tool as the program runs it, with one thing added for
// the tests that end it from outside: once the window shows, it types a
// task's source folder and the pause between passes without leaving either
// edit, so both are pending edits, and then writes "ready" on standard
// output. Its database is the one beside its own file, as the program's.
// Every box that shows is written as "box: <its text>", so that a test
// can act while one waits for an answer; with --ask-delete the window asks
// its delete question once the edits are typed.
//
// usage: config_tool_typing_child <source> <WaitForNextRun> [--ask-delete]
#include "DBButtonEdit.h"
#include "DBSpinEdit.h"
#include "MainConfigFm.h"
#include "QtDialogs.h"
#include "SettingsPage.h"
#include "TaskPanel.h"
#include "ToolApplication.h"
#include "ToolMain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

class BoxReport : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                std::printf("box: %s\n", box->text().toUtf8().constData());
                std::fflush(stdout);
            }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool askDelete = argc == 4 && std::strcmp(argv[3], "--ask-delete") == 0;
    if (argc != 3 && !askDelete) {
        std::fprintf(stderr, "usage: %s <source> <WaitForNextRun> [--ask-delete]\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString pause = QString::fromLocal8Bit(argv[2]);
    QApplication application(argc, argv);
    SetUpApplication(application);
    BoxReport boxes;
    application.installEventFilter(&boxes);
    TQtDialogs dialogs;
    int result = RunConfigTool(application, dialogs, [&](TMainFm& window) {
        QLineEdit* edit = window.Panel().SourceEdit;
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, source);
        QLineEdit* spin = window.cxTabSheet2->cxDBSpinEdit2->findChild<QLineEdit*>();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, pause);
        std::printf("ready\n");
        std::fflush(stdout);
        if (askDelete)
            QTimer::singleShot(0, window.acDelete, &QAction::trigger);
    });
    return result;
}
