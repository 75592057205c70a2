// ScandorRun: the console runner of the OCR service. Everything it does comes
// from the database beside it; its one option, --status, only reports.
#include "platform/LocaleText.h"
#include "runner/PollingCycle.h"
#include "runner/Status.h"

#include <cstring>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::useEnvironmentLocale();
    if (argc == 2 && std::strcmp(argv[1], "--status") == 0)
        return RunStatus();
    return RunConsole();
}
