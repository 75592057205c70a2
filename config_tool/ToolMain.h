#pragma once
// The program's run from the window's creation to the end of its message
// loop, shared by ScandorConfig and the tests that run it as a process.
#include <functional>

class QApplication;
class TDialogs;
class TMainFm;

// Creates the window first and the data module second, shows the window and
// runs the message loop until the window closes or the process is asked to
// stop (SIGTERM, SIGHUP, SIGINT: the closing steps run as for the window's
// close, without boxes). `shown` runs once the window shows. Returns the
// exit code: 0, or 1 when a stop could not save everything pending.
int RunConfigTool(QApplication& application, TDialogs& dialogs,
                  const std::function<void(TMainFm&)>& shown = {});
