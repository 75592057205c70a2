#pragma once
// What ScandorSetup is asked to do: create a database (the options --dir,
// --database, --task), or run one command on an existing one (task ...,
// settings ...).
#include "CreateDatabase.h"

#include <QString>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct SetupCall {
    QString folder; // holds Data/; empty: the program's folder
    QString url;    // create on this PostgreSQL server
    std::optional<DemoTask> task;
    // "task" or "settings" and what follows; empty: create.
    std::vector<std::string> command;
};

// Reads the arguments after the program's name. Throws EBadInput for an
// unknown option, a missing or surplus argument, or a wrong value; nothing
// has been touched then.
SetupCall ParseSetupCall(const std::vector<std::string>& args);

// The --help text, with the columns and their ranges from the schema.
std::string SetupUsage();

// After a new database was made with its --task: the warnings `task add`
// gives of the task's folders (missing here, or one folder standing for
// another), on `err`. Throws std::runtime_error when the database fails.
void WarnOfNewDatabaseTask(const SetupCall& call, std::ostream& err);

// Runs a command on the database of <folder>/Data, its report on `out`,
// warnings on `err`. Returns the exit status (0). Throws EBadInput for a
// task that is not there and std::runtime_error when the database fails.
int RunSetupCommand(const SetupCall& call, std::ostream& out, std::ostream& err);
