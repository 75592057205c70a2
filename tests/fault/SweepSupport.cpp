/*
 * Supplies what the sweep runs on and judges by: a one-page PDF, the environment that loads the
 * fault library, the reading of traces, and checks that add to the caller's Finding. A clean run
 * started with FaultPreload's settings has to come first, as its trace files are what ReadTraces
 * turns into points. The checks compare files byte for byte with SweepOriginal. That document and
 * the set-up lock are function-local statics shared by the sweep's worker threads.
 */
#include "SweepSupport.h"

#include "ChildProcess.h"
#include "Installation.h"
#include "PdfObjects.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A word the text engine must find in the searchable PDF.
constexpr const char* Word = "Scandor";

std::string LetterPdf() {
    // TL sets a leading of 24 and each ' operator moves down by it before showing its text, so the
    // three lines stand at heights 150, 126 and 102.
    const std::string content = "BT /F1 18 Tf 20 150 Td 24 TL (Scandor Invoice 4711) Tj "
                                "(Total amount 1234) ' (Thank you Scandor) ' ET";
    return SerializePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R "
         ">> >> /Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
             "\nendstream"},
        1);
}

} // namespace

const std::string& SweepOriginal() {
    static const std::string pdf = LetterPdf();
    return pdf;
}

// Not recursive: a thread that holds it must not call RunToEnd, which takes it too.
std::mutex& SweepSetUpLock() {
    static std::mutex lock;
    return lock;
}

int RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
             std::string* output) {
    std::unique_lock<std::mutex> starting(SweepSetUpLock());
    ChildProcess child(program, arguments);
    // Only the start is serialized; held through the wait, the lock would stop the other worker
    // for up to 60 s.
    starting.unlock();
    const int status = child.wait(60s);
    if (output)
        *output = child.output();
    return status;
}

bool SearchablePdf(const std::string& path) {
    std::string text;
    // qpdf also exits non-zero on mere warnings, so a damaged but repairable file fails here. The
    // "-" sends the text to standard output, where it is captured.
    return RunToEnd("/usr/bin/qpdf", {"--check", path}) == 0 &&
           RunToEnd("/usr/bin/pdftotext", {path, "-"}, &text) == 0 &&
           text.find(Word) != std::string::npos;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<Point> ReadTraces(const std::string& traceFolder, const std::string& program) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(traceFolder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, and Chosen picks points and failures by position, so sorting
    // keeps the choice repeatable.
    std::sort(names.begin(), names.end());
    std::vector<Point> points;
    for (const auto& name : names) {
        if (!name.starts_with(program + "."))
            continue;
        std::istringstream lines(Slurp(traceFolder + "/" + name));
        for (std::string line; std::getline(lines, line);) {
            // "12 open EIO /s/Data/x" gives number 12, call "open /s/Data/x" and database true.
            // The error is read only to step past it; getline keeps the path's leading space and
            // any spaces within.
            std::istringstream fields(line);
            Point p{program, 0, {}, false};
            std::string call, error, path;
            fields >> p.number >> call >> error;
            std::getline(fields, path);
            p.call = call + path;
            p.database = path.find("/Data/") != std::string::npos;
            points.push_back(p);
        }
    }
    return points;
}

std::vector<std::string> FaultPreload(const std::string& programs) {
    std::vector<std::string> env = {"LD_PRELOAD=" SCANDOR_FAULT_LIBRARY,
                                    "SCANDOR_FAULT_PROGRAMS=" + programs};
#ifdef SCANDOR_SANITIZED
    // The sanitizer's runtime insists on coming first; the preloaded
    // library passes every call on, so the order does no harm here.
    const char* options = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") +
                  (options && *options ? ":" : "") + "verify_asan_link_order=0");
#endif
    return env;
}

void NoteJobs(Finding& f, long long all, long long finished) {
    if (all > 1)
        f.note(f.duplicate, std::to_string(all) + " jobs for the document");
    // No job at all counts as unfinished too, reported as "0 of 0".
    if (all == 0 || finished != all)
        f.note(f.unfinished,
               std::to_string(all - finished) + " of " + std::to_string(all) + " jobs unfinished");
}

void NoteOriginalKept(Finding& f, const Installation& inst, const std::string& sourceRelative) {
    bool kept = inst.dir.exists(sourceRelative) && inst.dir.read(sourceRelative) == SweepOriginal();
    // Dot names are skipped because a temporary copy, even a complete one, is no backup.
    for (const auto& name : inst.list("backup"))
        kept = kept || (name[0] != '.' && fs::is_regular_file(inst.dir.path("backup/" + name)) &&
                        inst.dir.read("backup/" + name) == SweepOriginal());
    if (!kept)
        f.note(f.lost, "the original is neither in the source nor in the backup");
}

std::vector<std::string> OutputsNotingDuplicates(Finding& f, const Installation& inst) {
    std::vector<std::string> outputs;
    for (const auto& name : inst.list("out"))
        if (name[0] != '.')
            outputs.push_back(name);
    // An empty destination is not noted here; the caller has to check for it.
    if (outputs.size() > 1)
        f.note(f.duplicate, std::to_string(outputs.size()) + " files in the destination");
    return outputs;
}
