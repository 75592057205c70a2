// ScandorConfig: the window first, the data module second (it connects to
// Data/ beside the program and opens the tables), then the message loop.
#include "QtDialogs.h"
#include "ToolApplication.h"
#include "ToolMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    bool styled = SetUpApplication(application);
    TQtDialogs dialogs;
    InstallMessageHooks(dialogs);
    if (!styled)
        dialogs.ShowError(ApplicationTitle, QString("Stil '%1' nicht gefunden").arg(StyleName));
    int result = RunConfigTool(application, dialogs);
    RemoveMessageHooks();
    return result;
}
