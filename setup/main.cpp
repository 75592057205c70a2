// ScandorSetup: creates the database that ScandorRun and ScandorConfig
// share, and lists and changes the tasks and settings of an existing one
// from a shell (a server without a display has no window). See --help.
#include "CreateDatabase.h"
#include "SetupCommands.h"
#include "SetupErrors.h"

#include "shared/ClientRoutines.h"
#include "shared/ProgramOptions.h"
#include "shared/VisibleText.h"
#include "shared/data/DatabaseUrl.h"

#include <QCoreApplication>
#include <iostream>

namespace {

int create(const SetupCall& call) {
    const QString folder =
        call.folder.isEmpty() ? QString::fromStdString(GetProgramDir()) : call.folder;
    // This text is printed, so a server is named by its redacted URL and not by the one given,
    // which may hold a password.
    const std::string where =
        call.url.isEmpty() ? (folder + "/Data").toStdString() : RedactedUrl(call.url).toStdString();
    switch (call.url.isEmpty() ? CreateDatabase(folder, call.task)
                               : CreateServerDatabase(folder, call.url, call.task)) {
    case CreateResult::Created:
        std::cout << "Created database " << where << "\n";
        // Reached only for a database made just now, which is what makes the task's ID known.
        WarnOfNewDatabaseTask(call, std::cerr);
        break;
    case CreateResult::AlreadyExists:
        std::cout << "A database exists in " << where << "; nothing changed\n";
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Must come before the parsing: ParseSetupCall knows neither --help nor --version and would
    // refuse both as unknown options.
    if (auto answered = AnswerHelpOrVersion({"ScandorSetup", SetupUsage()}, args))
        return *answered;
    SetupCall call;
    try {
        call = ParseSetupCall(args);
    } catch (const EBadInput& e) {
        return RefuseCall("ScandorSetup", e.what());
    }
    QCoreApplication app(argc, argv);
    try {
        if (call.command.empty())
            return create(call);
        const int status = RunSetupCommand(call, std::cout, std::cerr);
        std::cout.flush();
        // The state of the stream is tested after the flush, so a report that could not be
        // written, say to a full disk, gives 1 even though the command itself was carried out.
        return std::cout ? status : 1;
    } catch (const EBadInput& e) {
        // EBadInput derives from std::runtime_error, so this handler has to stand before the
        // general one; otherwise a task ID that does not exist would end with 1 instead of as a
        // refused call.
        return RefuseCall("ScandorSetup", e.what());
    } catch (const std::exception& e) {
        std::cerr << "ScandorSetup: " << VisibleText(e.what()) << "\n";
    }
    return 1;
}
