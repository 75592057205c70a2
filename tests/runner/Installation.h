#pragma once
// A complete runner installation in a temporary folder: a copy of
// ScandorRun with its database, the fake OCR program in place of Glyphon64,
// one active task on in/ -> out/ with backups in backup/, and a temporary
// folder of its own (TMPDIR), so the cache files can be looked at.
#include "ChildProcess.h"
#include "TempFolder.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

struct OcrCall {
    long long startedMs;
    std::vector<std::string> arguments;
};

class Installation {
  public:
    Installation();
    // An installation on the PostgreSQL database of `url`: the first one
    // makes the tables and its task; a further one joins the database (and
    // works on the first one's folders, which its in/out/backup name).
    explicit Installation(const QString& url, const Installation* joins = nullptr);
    // Adds an active task on those folders to the installation's database.
    void addTask(const std::string& sourceFolder, const std::string& destinationFolder,
                 const std::string& backupFolder) const;
    // Runs SQL on the installation's database.
    void sql(const QString& statements) const;
    // Puts the fake OCR program at `path` (default: Glyphon64 beside the runner).
    void installFakeOcr(const std::string& path = {}) const;
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& environment = {}) const;
    // Starts the runner as on a machine of its own: a host name of its own
    // (a UTS namespace) and, with `ownProcessNumbers`, process numbers of its
    // own too, so that two runners may have the same host name and PID.
    // Needs root; nothing when the namespaces cannot be made.
    std::unique_ptr<ChildProcess>
    startOnHost(const std::string& host, bool ownProcessNumbers,
                const std::vector<std::string>& environment = {}) const;
    // Starts the runner on a machine of its own with a network of its own:
    // in the network namespace `network` (see `ip netns`) and with the host
    // name `host`. Needs root.
    std::unique_ptr<ChildProcess>
    startInNetwork(const std::string& network, const std::string& host,
                   const std::vector<std::string>& environment = {}) const;
    // The OCR program's starts so far, oldest first.
    std::vector<OcrCall> ocrCalls() const;
    // Names of the entries of a folder of the installation, sorted.
    std::vector<std::string> list(const std::string& relative) const;

    TempFolder dir;
    std::string runner, in, out, backup, calls, tmp, cache;

  private:
    std::vector<std::string> runnerEnvironment(const std::vector<std::string>& environment) const;
};

// The fake OCR program's own path.
std::string FakeOcrProgram();
