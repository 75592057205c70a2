// The configuration tool as the program runs it, with one thing added for
// the tests that end it from outside: once the window shows, it types a
// task's source folder and the pause between passes without leaving either
// edit, so both are pending edits, and then writes "ready" on standard
// output. Its database is the one beside its own file, as the program's.
//
// usage: config_tool_typing_child <source> <WaitForNextRun>
#include "DBButtonEdit.h"
#include "DBSpinEdit.h"
#include "MainConfigFm.h"
#include "QtDialogs.h"
#include "SettingsPage.h"
#include "TaskPanel.h"
#include "ToolApplication.h"
#include "ToolMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source> <WaitForNextRun>\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString pause = QString::fromLocal8Bit(argv[2]);
    QApplication application(argc, argv);
    SetUpApplication(application);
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
    });
    return result;
}
