/*
 * Turns an exception caught at an entry from the event loop into a DM error report, or a Qt
 * warning while DM is null.
 */
#include "HandleException.h"

#include "shared/data/Data.h"

#include <QDebug>

void HandleException(const std::exception& error) {
    if (dynamic_cast<const EAbort*>(&error))
        return;
    if (DM)
        DM->ReportError(error.what());
    else
        qWarning("%s", error.what());
}

bool Guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        HandleException(error);
        return false;
    }
}
