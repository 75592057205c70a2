#include "runner/PollingCycle.h"

#include "platform/FileIdentity.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"
#include "runner/FileProcessing.h"
#include "runner/SourceScan.h"
#include "runner/TaskContext.h"
#include "shared/ClientRoutines.h"
#include "shared/data/Data.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

void sleepSeconds(int seconds) {
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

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

std::optional<std::string> FolderAliasMessage(const TaskSettings& task, std::time_t now) {
    const auto source = platform::identityOf(task.source);
    if (!source)
        return std::nullopt;
    std::vector<std::string> others = {task.destination, task.backup};
    if (task.backupDateDir)
        others.push_back(BackupDateDirName(task.backup, now));
    for (const auto& other : others) {
        auto id = platform::identityOf(other);
        if (id && id->sameFile(*source))
            return "Task " + std::to_string(task.id) +
                   " skipped, Destination or Backup is the Source folder: Source=" + task.source +
                   " Destination=" + task.destination + " Backup=" + task.backup;
    }
    return std::nullopt;
}

// The only place that reads the task table: each row once, into the value
// that the task's steps get.
void RunPass(const LogSink& log, TNotices& notices) {
    DM->OpenManyDataSet({&DM->ConfigTable, &DM->TaskTable});
    const RunnerSettings settings = ReadRunnerSettings(*DM);
    // Rendered pages are the documents' contents: they go nowhere that
    // another user could have prepared, and no file is taken without them.
    const std::string cacheDir = GetCacheDir();
    if (auto problem = platform::preparePrivateFolder(cacheDir)) {
        WriteLog(log, "Cache folder " + cacheDir + " not used, it " + *problem + "; no file taken");
        sleepSeconds(settings.waitForNextRun);
        return;
    }
    TTable& tasks = DM->TaskTable;
    while (!tasks.Eof()) {
        const TaskContext context{ReadTaskSettings(*DM), settings, cacheDir, log, notices};
        const TaskSettings& task = context.task;
        if (task.aktiv) {
            if (auto missing = MissingFolderMessage(task.source, task.destination, task.backup)) {
                context.WriteLog(*missing);
            } else if (auto alias = FolderAliasMessage(task, std::time(nullptr))) {
                context.WriteLog(*alias);
            } else {
                TPendingFiles pending = ScanSource(context);
                ProcessPendingFiles(context, pending);
            }
        }
        tasks.Next();
    }
    sleepSeconds(settings.waitForNextRun);
}

int RunConsole() {
    const LogSink log(stdout);
    TNotices notices;
    std::unique_ptr<TDM> dataModule;
    try {
        ConsoleMode = true;
        dataModule = std::make_unique<TDM>();
        DM = dataModule.get();
        WriteLog(log, "Vellmark Scandor PRO Console 3.4.0.1");
        WriteLog(log, "Start Console");
        if (DM->ConnectDB()) {
            WriteLog(log, "Connect DB");
            WriteLog(log, "Scandor Run");
            for (;;)
                RunPass(log, notices);
        }
        WriteLog(log, "DB connect error");
        DM->DisConnectDB();
    } catch (const std::exception& e) {
        WriteLog(log, e.what());
    }
    DM = nullptr;
    dataModule.reset();
    WriteLog(log, "Scandor finish");
    return 0;
}
