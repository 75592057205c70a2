#pragma once
#include "runner/Coordination.h"
#include "runner/JobStore.h"
#include "runner/TaskContext.h"
#include "runner/TaskFolders.h"
#include "runner/WriteLog.h"

#include <ctime>

class TDM;

#include <optional>
#include <string>

// The runner's program block: start-up, the endless polling cycle, and the
// closing lines. Returns the exit code (0 whenever the runner ends by itself).
int RunConsole();

// One pass: reopens the settings and tasks, checks the OCR jobs, handles
// every active task whose folders exist. Returns the pause before the next
// pass (WaitForNextRun). A stop request ends it after the file in hand.
int RunPass(TDM& dm, const LogSink& log, TNotices& notices, TJobStore& jobs,
            TCoordination& coordination);
