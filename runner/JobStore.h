#pragma once
// The OCR jobs the runner handed off, kept in the shared database so that a
// job outlives the runner that started it: every document ends up in the
// destination, or its failure is written down.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TJob {
    long long id = 0;
    int taskId = 0;
    std::string source;      // the original's path in the source folder
    std::string backupPath;  // its copy, from which a retry renders again
    std::string destination; // where the searchable PDF is to appear
    std::string tiffPath;
    std::string infoPath;
    std::string program;
    std::vector<std::string> arguments;
    bool defaultProgram = true; // Glyphon64: only the destination tells
    unsigned fileMask = 022;    // the umask the program is started with
    long pid = 0;
    std::uint64_t processStart = 0;
    std::optional<int> exitStatus; // when the runner that started it saw it end
    int attempts = 0;
    std::string state; // "running", "done" or "failed"
    std::int64_t created = 0;
    std::int64_t updated = 0;
    std::string lastError;
    std::string host;
    long runnerPid = 0;
    int blankPageTol = -1; // a retry renders again, blank pages removed when >= 0
    // Device, inode, size and modification time of the source when it was
    // taken: a source that is found again unchanged was handed off already.
    std::string sourceIdentity;
};

class TJobStore {
  public:
    // Works on the open connection of that name (the data module's).
    explicit TJobStore(QString connectionName);

    // Records a new job and returns it with its ID; throws std::runtime_error
    // with the database's message when it cannot be recorded.
    TJob Add(TJob job);
    // Writes every column of the job back; throws like Add.
    void Update(TJob& job);
    // Update, or when the database does not answer, keeps the job to be
    // written by FlushKept: a process that was started must not be lost.
    void UpdateOrKeep(TJob& job);
    // Writes the kept jobs; true when none is left.
    bool FlushKept();
    // Whether the job waits in memory to be written (its row is stale).
    bool IsKept(long long id) const;
    std::vector<TJob> InState(const std::string& state) const;
    std::optional<TJob> Get(long long id) const;
    // Whether a job was recorded for this very source file (see
    // TJob::sourceIdentity). Throws like Add.
    bool HandedOff(int taskId, const std::string& source, const std::string& identity) const;
    // Notes the exit status of a process this runner started and collected.
    void NoteExit(const std::string& host, long runnerPid, long pid, int exitStatus);

  private:
    QString connection_;
    std::vector<TJob> kept_;
};
