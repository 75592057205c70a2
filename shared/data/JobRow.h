#pragma once
// One OCR job as a row of the table Job, and the one list that maps its
// members to the table's columns: the set-up makes the table from it, the
// upgrade brings an older table up to it, and the job store binds and reads
// by it, so a new column is one line of that list.
#include "shared/data/JobState.h"
#include "shared/data/Schema.h"
#include "shared/data/SqlSession.h"

#include <QVariant>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct TJob {
    long long id = 0;
    int taskId = 0;
    // Paths are bytes, as the file system gives them; stored as bytes.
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
    JobState state = JobState::Running;
    std::int64_t created = 0;
    std::int64_t updated = 0;
    std::string lastError;
    std::string host;
    long runnerPid = 0;
    int blankPageTol = -1; // a retry renders again, blank pages removed when >= 0
    // Inode, size and modification time of the source when it was taken: a
    // source that is found again unchanged was handed off already, also by a
    // machine that mounts the share under another device number.
    std::string sourceIdentity;
    int pages = 0;                   // handed to the program; its time limit grows with them
    std::int64_t attemptStarted = 0; // when the program of the current attempt was started
    // The key of the owning runner's row: unlike host name and process ID,
    // never the same for two runners, even on cloned machines.
    long long runnerId = 0;

    // Not a column: the owner and attempt as last read or written, which a
    // write of the job requires unchanged, so that a runner that returns
    // after being counted dead never overwrites the runner that took over.
    struct Owner {
        long long runnerId = 0;
        std::string host;
        long runnerPid = 0;
        int attempts = 0;
        bool operator==(const Owner&) const = default;
    };
    Owner stored;
    Owner owner() const { return {runnerId, host, runnerPid, attempts}; }
    // Not a column: the state as last read or written, from which a write
    // goes (see MayBecome) and which it requires unchanged.
    JobState storedState = JobState::Running;
};

struct TJobColumn {
    ColumnDef def;
    std::function<QVariant(const TJob&)> read;
    std::function<void(TJob&, const QVariant&)> write;
};

// Every column of the table Job, its key "ID" first, in the table's order.
const std::vector<TJobColumn>& JobRowColumns();

// An SQL condition: the column State holds one of `states`.
QString StateIn(std::initializer_list<JobState> states);

// The jobs whose rows meet `condition` (SQL with ? marks for `values`), in
// the order of their keys, read through the column list; each one's
// `stored` owner is the one read. Throws ESqlError.
std::vector<TJob> SelectJobs(const TSqlSession& sql, const QString& condition,
                             const QVariantList& values = {});
