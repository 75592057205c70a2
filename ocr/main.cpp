// Glyphon64: turns the runner's multi-page TIFF into a searchable PDF.
// Started detached with no console; everything it has to say goes to
// Glyphon64.log beside the Source file. Exit status:
//   0  Dest written, every page with text, cache files removed
//   1  Dest written, but some pages without text (or no document
//      information); cache files kept
//   2  wrong arguments; 3 Source unreadable; 4 Dest cannot be written;
//   5  no private folder: the cache folder, or the folder the log would go
//      to, is not the running user's alone (or the log there is a link), so
//      the reason goes to stderr only;
//   70 unexpected failure. Nothing is written and the cache files stay in
//   all of these.
#include "ocr/Arguments.h"
#include "ocr/Errors.h"
#include "ocr/Leptonica.h"
#include "ocr/OcrJob.h"
#include "ocr/OcrLog.h"
#include "ocr/SerialOpenMp.h"
#include "ocr/Settings.h"
#include "platform/DurableFile.h"
#include "platform/FileSystem.h"
#include "platform/LocaleText.h"
#include "platform/PrivateFolder.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"
#include "shared/ClientRoutines.h"
#include "shared/LogText.h"
#include "shared/ProgramOptions.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const usage =
    "Usage: Glyphon64 Source=TIFF Dest=PDF Info=FILE PDFA=YES|NO PID=ID I=PROCESS\n"
    "\n"
    "The OCR program of the service: reads the multi-page TIFF and the\n"
    "document-information file that ScandorRun made and writes a searchable PDF\n"
    "(PDF/A-1b with PDFA=YES) to Dest, never over an existing file. The keys may\n"
    "come in any order and letter case. It reports to Glyphon64.log in the cache\n"
    "folder, not to the console; settings come from Glyphon64.conf beside it.\n"
    "\n"
    "Options:\n"
    "  --help          print this help and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Exit status: 0 written; 1 written, some pages without text; 2 wrong arguments;\n"
    "3 Source unreadable; 4 Dest cannot be written; 5 no private folder;\n"
    "70 unexpected failure; 75 stopped by a signal.\n";

enum ExitStatus {
    kComplete = 0,
    kWithoutSomeText = 1,
    kUsage = 2,
    kInput = 3,
    kOutput = 4,
    kNoPrivateFolder = 5,
    kUnexpected = 70,
    kStopped = 75, // stopped by a signal; a retry may succeed

};

// Tesseract's OpenMP would start several threads per page, on top of the
// pages that already run in parallel. Normally its regions run on the
// calling thread (SerialOpenMp.h); should the library not bind to that,
// libgomp is limited to one thread, which it reads only at program start,
// so the program starts itself once more with the limit.
void limitEngineThreads(char** argv) {
    if (glyphon::engineOpenMpRunsSerially() || std::getenv("OMP_THREAD_LIMIT"))
        return;
    platform::restartWithEnvironment("OMP_THREAD_LIMIT", "1", argv);
    // Not fatal: the program works the same, only less evenly.
}

std::string seconds(std::chrono::steady_clock::duration d) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(1);
    out << std::chrono::duration<double>(d).count() << " s";
    return out.str();
}

// The one line a log would have got, for when no log can be written safely.
void tellStderr(const std::string& caller, const std::string& message) {
    std::string line = "Glyphon64: ";
    if (!caller.empty())
        line += EscapeControlCharacters(caller) + ": ";
    line += EscapeControlCharacters(message) + "\n";
    std::fputs(line.c_str(), stderr);
}

// Why the log at `logPath` must not be written, or nothing: its folder must
// be the running user's alone (it is not made here), and the log in it no
// link.
std::optional<std::string> logProblem(const glyphon::OcrLog& log) {
    const std::string folder = platform::folderOf(log.path());
    if (auto problem = platform::checkPrivateFolder(folder))
        return "the log folder " + glyphon::shownName(folder) + " " + *problem;
    return log.check();
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is started or made: the engine's restart, the cache
    // folder and the log are for the runner's calls only.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (auto answered = AnswerHelpOrVersion({"Glyphon64", usage}, args))
        return *answered;
    if (auto option = glyphon::findOption(args))
        return RefuseCall("Glyphon64", "unknown option " + *option);
    limitEngineThreads(argv);
    platform::useEnvironmentLocale();
    glyphon::silenceLeptonica();
    const auto started = std::chrono::steady_clock::now();

    // Page slots and, normally, the log live here; a folder that fails the
    // check is never written to.
    const std::string cacheDir = GetCacheDir();
    const std::optional<std::string> cacheProblem = platform::preparePrivateFolder(cacheDir);

    glyphon::Arguments arguments;
    try {
        arguments = glyphon::parseArguments(args);
    } catch (const glyphon::UsageError& e) {
        // Beside the Source only when it names a real file: a garbled
        // command line must not leave logs in random folders.
        std::string source = glyphon::findSourceArgument(args);
        glyphon::OcrLog log(
            glyphon::logPathBeside(platform::isFile(source) ? source : "", cacheDir), "");
        const std::string message =
            std::string("wrong call: ") + e.what() +
            "; expected Source=<tiff> Dest=<pdf> Info=<file> PDFA=YES|NO PID=<id> I=<process>";
        // The log is where the runner's calls are read; a person at the
        // terminal reads the answer there.
        const auto problem = logProblem(log);
        if (!problem)
            log.write(message);
        return RefuseCall("Glyphon64", problem ? message + "; " + *problem : message);
    }
    // Many documents share one log: every line names its caller and Dest.
    const std::string caller = "I=" + std::to_string(arguments.callerProcess) +
                               " PID=" + arguments.callerId + " Dest=" + arguments.dest;
    glyphon::OcrLog log(glyphon::logPathBeside(arguments.source, cacheDir), caller);
    if (auto problem = logProblem(log)) {
        tellStderr(caller, *problem + "; nothing written, Source and Info kept");
        return kNoPrivateFolder;
    }
    if (cacheProblem) {
        log.write("the cache folder " + glyphon::shownName(cacheDir) + " " + *cacheProblem +
                  "; nothing written, Source and Info kept");
        return kNoPrivateFolder;
    }
    // A stopped program leaves no half-written Dest behind, says so, and
    // ends with its own status, so that the runner starts it again; the
    // cache files stay for that.
    platform::handleStopSignalsOnThread([&log](int signal) {
        log.write("stopped by signal " + std::to_string(signal) +
                  "; nothing written, Source and Info kept");
        std::_Exit(kStopped);
    });

    glyphon::Settings settings =
        glyphon::loadSettings(GetProgramDir() + "/Glyphon64.conf", platform::processorCount());
    for (const auto& problem : settings.problems)
        log.write(problem);

    try {
        glyphon::JobResult result = glyphon::runOcrJob(arguments, settings, cacheDir, log);
        std::string outcome = arguments.pdfa ? "PDF/A-1b written" : "PDF written";
        if (result.pagesWithoutText > 0)
            outcome += ", " + std::to_string(result.pagesWithoutText) + " of them without text";
        if (const std::string turned = glyphon::describeTurnedPages(result.turned); !turned.empty())
            outcome += "; " + turned;
        log.write(std::to_string(result.pages) + " pages, " +
                  seconds(std::chrono::steady_clock::now() - started) + ", " + outcome);
        return result.complete() ? kComplete : kWithoutSomeText;
    } catch (const glyphon::InputError& e) {
        log.write("failed after " + seconds(std::chrono::steady_clock::now() - started) + ": " +
                  e.what() + "; nothing written, Source and Info kept");
        return kInput;
    } catch (const glyphon::OutputError& e) {
        log.write("failed after " + seconds(std::chrono::steady_clock::now() - started) + ": " +
                  e.what() + "; nothing written, Source and Info kept");
        return kOutput;
    } catch (const std::exception& e) {
        log.write("failed after " + seconds(std::chrono::steady_clock::now() - started) +
                  ": unexpected: " + e.what() + "; nothing written, Source and Info kept");
        return kUnexpected;
    }
}
