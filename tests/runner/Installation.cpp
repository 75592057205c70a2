/*
 * Sets up everything a runner test needs and reads back what the runner did. The constructor lays
 * out folders, database, fake OCR program and first task. The start methods then launch the same
 * runner binary directly, under a host name of its own, or inside a network namespace. They all
 * share one environment, which makes the fake OCR program record its starts in the folder that
 * ocrCalls() parses later.
 */
#include "Installation.h"

#include "CreateDatabase.h"
#include "RunnerFixture.h"
#include "TestDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string FakeOcrProgram() {
    return ProgramDir() + "/fake_ocr";
}

Installation::Installation() : Installation(QString()) {}

Installation::Installation(const QString& url, const Installation* joins) {
    runner = InstallRunner(dir.root());
    in = joins ? joins->in : dir.mkdir("in");
    out = joins ? joins->out : dir.mkdir("out");
    backup = joins ? joins->backup : dir.mkdir("backup");
    calls = dir.mkdir("ocr-calls");
    tmp = dir.mkdir("tmp");
    cache = tmp + "/ScandorCache";
    if (url.isEmpty())
        CreateTestDatabase(dir.root());
    else
        CreateServerDatabase(QString::fromStdString(dir.root()), url, std::nullopt);
    installFakeOcr();
    // The first installation has already written the settings and the task to the shared database;
    // going on would insert a second task on the same folders.
    if (joins)
        return;
    sql("UPDATE \"config\" SET \"WaitForNextRun\" = 1, \"WaitFoNextFile\" = 0");
    addTask(in, out, backup);
}

void Installation::addTask(const std::string& sourceFolder, const std::string& destinationFolder,
                           const std::string& backupFolder) const {
    sql(QString(
            "INSERT INTO \"Task\" (\"Aktiv\", \"Source\", \"Destination\", \"Backup\", \"PDFA1\", "
            "\"FileLiveTime\", \"BlankPageDel\", \"BlankPageTol\", \"BackupDateDir\", "
            "\"PDFTextIgnore\") "
            "VALUES (TRUE, '%1', '%2', '%3', FALSE, 0, FALSE, 0, FALSE, FALSE)")
            .arg(QString::fromStdString(sourceFolder), QString::fromStdString(destinationFolder),
                 QString::fromStdString(backupFolder)));
}

void Installation::sql(const QString& statements) const {
    ExecSql(dir.root(), statements);
}

void Installation::installFakeOcr(const std::string& path) const {
    std::string target = path.empty() ? dir.root() + "/Glyphon64" : path;
    fs::copy_file(FakeOcrProgram(), target, fs::copy_options::overwrite_existing);
}

std::unique_ptr<ChildProcess>
Installation::start(const std::vector<std::string>& environment) const {
    return std::make_unique<ChildProcess>(runner, std::vector<std::string>{},
                                          runnerEnvironment(environment));
}

std::vector<std::string>
Installation::runnerEnvironment(const std::vector<std::string>& environment) const {
    std::vector<std::string> env = {"LC_ALL=C", "LANG=C", "TMPDIR=" + tmp,
                                    "SCANDOR_FAKE_OCR_DIR=" + calls};
    env.insert(env.end(), environment.begin(), environment.end());
    return env;
}

std::unique_ptr<ChildProcess>
Installation::startOnHost(const std::string& host, bool ownProcessNumbers,
                          const std::vector<std::string>& environment) const {
    const char* unshare = "/usr/bin/unshare";
    // A trial run with the full set of options, even when ownProcessNumbers is false. Any failure
    // gives a null pointer, which the caller has to check.
    if (std::system("/usr/bin/unshare --uts --pid --fork --mount-proc /bin/true >/dev/null 2>&1") !=
        0)
        return nullptr;
    std::vector<std::string> arguments = {"--uts"};
    // unshare stays as the parent of the namespace's first process: a stop
    // sent to it reaches the runner.
    if (ownProcessNumbers)
        arguments.insert(arguments.end(),
                         {"--pid", "--fork", "--mount-proc", "--kill-child=SIGTERM"});
    // The shell takes host as $0 and runner as $1, so neither needs quoting inside the script. The
    // name is set within the new UTS namespace and leaves the real machine's alone; exec then puts
    // the runner in the shell's place.
    arguments.insert(arguments.end(),
                     {"/bin/sh", "-c", "hostname \"$0\" && exec \"$1\"", host, runner});
    return std::make_unique<ChildProcess>(unshare, arguments, runnerEnvironment(environment));
}

std::unique_ptr<ChildProcess>
Installation::startInNetwork(const std::string& network, const std::string& host,
                             const std::vector<std::string>& environment) const {
    // Neither nsenter (a network namespace only) nor unshare (no --fork)
    // stays in between: the child is the runner itself.
    return std::make_unique<ChildProcess>(
        "/usr/bin/nsenter",
        std::vector<std::string>{"--net=/run/netns/" + network, "/usr/bin/unshare", "--uts",
                                 "/bin/sh", "-c", "hostname \"$0\" && exec \"$1\"", host, runner},
        runnerEnvironment(environment));
}

std::vector<OcrCall> Installation::ocrCalls() const {
    std::vector<OcrCall> result;
    for (const auto& name : list("ocr-calls")) {
        // Names such as .hung-once are the fake program's notes, not calls, and std::stoll would
        // throw on them.
        if (name.ends_with(".part") || name.starts_with("."))
            continue;
        std::ifstream f(calls + "/" + name, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        std::string record = s.str();
        // A record is named by start time and PID: 1700000000123-4711 gives startedMs
        // 1700000000123.
        OcrCall call{std::stoll(name.substr(0, name.find('-'))), {}};
        size_t start = 0;
        // Each argument ends with a NUL, so empty ones survive: "a", NUL, NUL gives "a" and "".
        // Bytes after the last NUL are dropped.
        for (size_t nul; (nul = record.find('\0', start)) != std::string::npos; start = nul + 1)
            call.arguments.push_back(record.substr(start, nul - start));
        result.push_back(std::move(call));
    }
    // list() sorts as text, which would put 1000-5 before 999-4, so the times are compared as
    // numbers here.
    std::sort(result.begin(), result.end(),
              [](const OcrCall& a, const OcrCall& b) { return a.startedMs < b.startedMs; });
    return result;
}

std::vector<std::string> Installation::list(const std::string& relative) const {
    std::vector<std::string> names;
    // Covers hidden entries and subfolders but does not descend; a folder that does not exist
    // throws.
    for (const auto& e : fs::directory_iterator(dir.path(relative)))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
