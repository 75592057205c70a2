#include "runner/FileProcessing.h"

#include "runner/PendingFiles.h"

void ProcessPendingFiles() {
    while (PendingFiles->Count() > 0)
        PendingFiles->DeleteFirst();
}
