#pragma once
// What the fault sweeps share: the document whose life they walk, the check
// of a searchable PDF, and the points that a clean run traced.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

class Installation;

inline constexpr const char* SweepDocument = "Rechnung.pdf";

// A one-page letter with a few lines of large type, so that the text engine
// reads it quickly and surely.
const std::string& SweepOriginal();

// The set-up code names its database connection alike in every thread, and
// a program started while another thread writes a copy of it would find its
// file busy: both happen under this lock.
std::mutex& SweepSetUpLock();

// Runs a program to its end (at most a minute); its exit status.
int RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
             std::string* output = nullptr);

// A whole PDF in which the text engine found the letter's word.
bool SearchablePdf(const std::string& path);

std::string Slurp(const std::string& path);

// What a sweep found at one point, each kind with its words.
struct Finding {
    bool lost = false, duplicate = false, leftover = false, unfinished = false;
    std::string what;

    bool any() const { return lost || duplicate || leftover || unfinished; }
    void note(bool& kind, const std::string& text) {
        kind = true;
        what += (what.empty() ? "" : "; ") + text;
    }
};

// The original is in the source (at `sourceRelative`, as it was) or in the
// backup; noted as lost otherwise.
void NoteOriginalKept(Finding& f, const Installation& inst, const std::string& sourceRelative);
// The files of the destination folder (hidden ones left out); more than one
// is noted as a duplicate.
std::vector<std::string> OutputsNotingDuplicates(Finding& f, const Installation& inst);

// The document has one job, and it has ended: of `all` jobs for it,
// `finished` are done or failed.
void NoteJobs(Finding& f, long long all, long long finished);

struct Point {
    std::string program;
    long number = 0;
    std::string call; // "open /path" as the clean run traced it
    bool database = false;
};

// The points of one program's traces in `traceFolder`: "N call errno path"
// a line, in files "<program>.<pid>".
std::vector<Point> ReadTraces(const std::string& traceFolder, const std::string& program);

// The environment that preloads the fault library into the programs named.
std::vector<std::string> FaultPreload(const std::string& programs);
