#include "runner/PollingCycle.h"

#include "platform/FileSystem.h"
#include "runner/FileProcessing.h"
#include "runner/PendingFiles.h"
#include "runner/SourceScan.h"
#include "runner/WriteLog.h"
#include "shared/data/Data.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

void sleepSeconds(int seconds) {
    // A negative pause is taken as none.
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

std::string text(const TField& field) { return field.AsString().toStdString(); }

} // namespace

std::optional<std::string> MissingFolderMessage(const std::string& source,
                                                const std::string& destination,
                                                const std::string& backup) {
    if (!platform::isDirectory(source))
        return "Source Directory missing:" + source;
    if (!platform::isDirectory(destination))
        return "Destination Directory missing:" + destination;
    if (!platform::isDirectory(backup))
        return "Backup Directory missing:" + backup;
    return std::nullopt;
}

void RunPass() {
    DM->OpenManyDataSet({&DM->ConfigTable, &DM->TaskTable});
    TTable& tasks = DM->TaskTable;
    while (!tasks.Eof()) {
        PendingFiles->Clear();
        if (DM->TaskTableAktiv.AsBoolean()) {
            const std::string source = text(DM->TaskTableSource);
            if (auto missing = MissingFolderMessage(source, text(DM->TaskTableDestination),
                                                    text(DM->TaskTableBackup))) {
                WriteLog(*missing);
            } else {
                ScanSource(source);
                ProcessPendingFiles();
            }
        }
        tasks.Next();
    }
    sleepSeconds(DM->ConfigTableWaitForNextRun.AsInteger());
}

int RunConsole() {
    std::unique_ptr<TDM> dataModule;
    std::unique_ptr<TPendingFiles> pending;
    try {
        ConsoleMode = true;
        dataModule = std::make_unique<TDM>();
        DM = dataModule.get();
        WriteLog("Vellmark Scandor PRO Console 3.4.0.1");
        WriteLog("Start Console");
        pending = std::make_unique<TPendingFiles>();
        PendingFiles = pending.get();
        if (DM->ConnectDB()) {
            WriteLog("Connect DB");
            WriteLog("Scandor Run");
            for (;;)
                RunPass();
        }
        WriteLog("DB connect error");
        DM->DisConnectDB();
    } catch (const std::exception& e) {
        WriteLog(e.what());
    }
    DM = nullptr;
    dataModule.reset();
    PendingFiles = nullptr;
    pending.reset();
    WriteLog("Scandor finish");
    return 0;
}
