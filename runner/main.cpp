// ScandorRun: the console runner of the OCR service. Everything it does comes
// from the database beside it; its only options report and end.
#include "platform/LocaleText.h"
#include "runner/PollingCycle.h"
#include "runner/StatusOutput.h"
#include "shared/ProgramOptions.h"

#include <QCoreApplication>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const usage =
    "Usage: ScandorRun\n"
    "       ScandorRun --status [--json | --prometheus]\n"
    "\n"
    "Without options, runs the OCR service: works through the active tasks of the\n"
    "database in Data/ beside the program (or of the PostgreSQL server named in\n"
    "Data/scandor.ini), pass after pass, until SIGTERM, SIGINT or SIGHUP. One runner\n"
    "is active per SQLite database; another one waits as a standby.\n"
    "\n"
    "Options:\n"
    "  --status        print per task the files waiting, the OCR jobs running and\n"
    "                  those failed lately, and the runners at work; exit status 1\n"
    "                  when something needs attention\n"
    "  --json          (with --status) the same as one JSON document\n"
    "  --prometheus    (with --status) the same in the Prometheus text format\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n";

// What the command line asks for: the service (no status), a report, or
// nothing but the problem with it.
struct RunnerCall {
    std::optional<StatusFormat> status;
    std::string problem;
};

RunnerCall readCall(const std::vector<std::string>& args) {
    RunnerCall call;
    bool status = false;
    std::optional<StatusFormat> format;
    for (const auto& arg : args) {
        const bool formatOption = arg == "--json" || arg == "--prometheus";
        if (arg == "--status" && !status) {
            status = true;
        } else if (formatOption && !format) {
            format = arg == "--json" ? StatusFormat::Json : StatusFormat::Prometheus;
        } else if (formatOption &&
                   format == (arg == "--json" ? StatusFormat::Json : StatusFormat::Prometheus)) {
            return {{}, arg + " given twice"};
        } else if (formatOption) {
            return {{}, "--json and --prometheus exclude each other"};
        } else if (arg == "--status") {
            return {{}, "--status given twice"};
        } else {
            return {{},
                    (arg.size() > 1 && arg[0] == '-' ? "unknown option " : "unexpected argument ") +
                        arg};
        }
    }
    if (format && !status)
        return {{}, "--json and --prometheus go with --status"};
    if (status)
        call.status = format.value_or(StatusFormat::Text);
    return call;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (auto answered = AnswerHelpOrVersion({"ScandorRun", usage}, args))
        return *answered;
    const RunnerCall call = readCall(args);
    // A wrong call never starts the service: a monitoring check with a typo
    // would otherwise become one more runner on the site's database.
    if (!call.problem.empty())
        return RefuseCall("ScandorRun", call.problem);
    QCoreApplication app(argc, argv);
    platform::useEnvironmentLocale();
    if (call.status)
        return RunStatus(*call.status);
    return RunConsole();
}
