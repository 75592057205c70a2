// ScandorRun: the console runner of the OCR service. It takes no arguments;
// everything it does comes from the database beside it.
#include "platform/LocaleText.h"
#include "runner/PollingCycle.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    platform::useEnvironmentLocale();
    return RunConsole();
}
