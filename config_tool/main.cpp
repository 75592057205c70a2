// ScandorConfig: the window first, the data module second (it connects to
// Data/ beside the program and opens the tables), then the message loop.
#include "QtDialogs.h"
#include "ToolApplication.h"
#include "ToolMain.h"

#include "shared/ProgramOptions.h"

#include <QApplication>
#include <string>
#include <vector>

namespace {

const char* const usage =
    "Usage: ScandorConfig\n"
    "\n"
    "Opens the window (German) in which the tasks and the settings of the OCR service\n"
    "are edited, on the database in Data/ beside the program (or the PostgreSQL\n"
    "server named in Data/scandor.ini). It needs a display; on a server without one,\n"
    "ScandorSetup changes tasks and settings from the shell.\n"
    "\n"
    "Options:\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Qt takes its settings from its environment (QT_QPA_PLATFORM, ...).\n";

} // namespace

int main(int argc, char** argv) {
    // Before the application object: that one needs a display, and the
    // answer must not.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (auto answered = AnswerHelpOrVersion({"ScandorConfig", usage}, args))
        return *answered;
    if (!args.empty())
        return RefuseCall(
            "ScandorConfig",
            (args[0].size() > 1 && args[0][0] == '-' ? "unknown option " : "unexpected argument ") +
                args[0]);
    QApplication application(argc, argv);
    bool styled = SetUpApplication(application);
    TQtDialogs dialogs;
    if (!styled)
        dialogs.ShowError(ApplicationTitle, QString("Stil '%1' nicht gefunden").arg(StyleName));
    return RunConfigTool(application, dialogs);
}
