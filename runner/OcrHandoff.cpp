/*
 * Prepares the OCR program's command line and starts the program for a job. StartOcrApp checks the
 * program, records the job and only then has it started, so that no program runs without a row.
 * BuildOcrArguments yields either fixed Name=value pairs or, with useExOcr, the words of a
 * configured template with their variables filled in.
 */
#include "runner/OcrHandoff.h"

#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "runner/OcrJobs.h"
#include "shared/ClientRoutines.h"

#include <stdexcept>
#include <strings.h>

namespace {

// `variable` must not be empty: it would match at every position and the loop might not end.
std::string replaceAllIgnoringCase(std::string text, const std::string& variable,
                                   const std::string& value) {
    size_t at = 0;
    while (at + variable.size() <= text.size()) {
        if (::strncasecmp(text.c_str() + at, variable.c_str(), variable.size()) == 0) {
            text.replace(at, variable.size(), value);
            // Goes on behind the inserted value, so a value that contains the variable is not
            // replaced again without end. With "a.tif" for {Source}, "x{SOURCE}y" becomes
            // "xa.tify" and the search resumes at 6, the y.
            at += value.size();
        } else {
            ++at;
        }
    }
    return text;
}

} // namespace

std::string ReplaceOcrVariables(const std::string& templ, const std::string& tiffPath,
                                const std::string& destinationFolder, const std::string& fileName) {
    std::string text = replaceAllIgnoringCase(templ, "{Source}", tiffPath);
    text = replaceAllIgnoringCase(text, "{Destination}", destinationFolder);
    return replaceAllIgnoringCase(text, "{Filename}", fileName);
}

// Splits at spaces outside double quotes and drops the quotes; there is no escape for a quote, and
// an unclosed one runs to the end. `started` tells an empty quoted argument from repeated spaces:
// a "" "b c" gives three arguments, a, an empty one and b c.
std::vector<std::string> SplitOcrTemplate(const std::string& templ) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false, started = false;
    for (char c : templ) {
        if (c == '"') {
            quoted = !quoted;
            started = true;
        } else if (c == ' ' && !quoted) {
            if (started)
                arguments.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments.push_back(current);
    return arguments;
}

std::vector<std::string> BuildOcrArguments(const TaskContext& context, const std::string& tiffPath,
                                           const std::string& destination,
                                           const std::string& infoPath) {
    if (!context.settings.useExOcr)
        return {"Source=" + tiffPath,
                "Dest=" + destination,
                "Info=" + infoPath,
                std::string("PDFA=") + (context.task.pdfA1 ? "YES" : "NO"),
                std::string("PID=") + OcrCallerId,
                "I=" + std::to_string(platform::currentProcessId())};
    // The folder keeps its slash: /out/a.pdf gives /out/ and a.pdf, so {Destination}{Filename}
    // joins up again.
    auto slash = destination.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
    // Split first, filled in afterwards: a path with spaces or quotes then stays within one
    // argument.
    std::vector<std::string> arguments = SplitOcrTemplate(context.settings.ocrAppParam);
    for (auto& argument : arguments)
        argument = ReplaceOcrVariables(argument, tiffPath, folder, name);
    return arguments;
}

std::string OcrProgramPath(const RunnerSettings& settings) {
    if (settings.useExOcr)
        return StripTrailingBackslash(settings.ocrAppPath) + "/" + settings.ocrAppName;
    return GetProgramDir() + "/Glyphon64";
}

std::optional<std::string> OcrProgramProblem(const std::string& program) {
    if (!platform::isFile(program))
        return "File not exists, Glyphon64.exe: " + program;
    if (!platform::mayExecute(program))
        return "OCR program can not be started, it is not executable for the runner: " + program;
    return std::nullopt;
}

void StartOcrApp(const TaskContext& context, TJob& job) {
    // Set before Add, so that the recorded row already names the program; a program that fails the
    // check leaves no row behind.
    job.program = OcrProgramPath(context.settings);
    if (auto problem = OcrProgramProblem(job.program))
        throw std::runtime_error(*problem);
    try {
        // Add returns the job with its ID, which the start below needs. A database error ends
        // here, before anything is started.
        job = context.jobs.Add(job);
    } catch (const ESqlError& e) {
        throw std::runtime_error("Job not recorded, kept for next run: " + job.source + " (" +
                                 e.what() + ")");
    }
    if (job.state == JobState::Queued) {
        context.WriteLog("OCR job waits for a free place: " + job.destination);
        return;
    }
    // A job that is recorded but not written down with its program is
    // started at the next look at the jobs.
    const TProgramStart start = StartJobProgram(context.jobs, job, context.cacheDir);
    if (start.result == ProgramStart::NotWrittenDown)
        context.WriteLog("OCR job not written down, started at the next look: " + job.destination +
                         " (" + start.error + ")");
}
