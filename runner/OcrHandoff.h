#pragma once
// Hands one rendered file to the OCR program: builds its argument list and
// starts it without waiting. The OCR settings come with the task's context.
#include "runner/JobStore.h"
#include "runner/TaskContext.h"

#include <optional>
#include <string>
#include <vector>

// Identifies the runner to the OCR program; the same in every call.
inline constexpr const char* OcrCallerId = "VellmarkScandorRunner-34";

// The OCR program's arguments: by default Source=, Dest=, Info=, PDFA=,
// PID= and I=, each one argument; with UseExOCR the configured template,
// split into arguments first and the variables replaced inside each, so
// no file name can add, remove or change an argument.
// PDFA= follows the task's PDFA1.
std::vector<std::string> BuildOcrArguments(const TaskContext& context, const std::string& tiffPath,
                                           const std::string& destination,
                                           const std::string& infoPath);

// The template with every {Source}, {Destination} and {Filename} (letter
// case ignored) replaced, in this order, each over the result of the one
// before.
std::string ReplaceOcrVariables(const std::string& templ, const std::string& tiffPath,
                                const std::string& destinationFolder, const std::string& fileName);

// Splits a command-line template at blanks outside double quotes; the
// quotes are removed.
std::vector<std::string> SplitOcrTemplate(const std::string& templ);

// The program: the configured folder and name with UseExOCR, else
// Glyphon64 beside the runner.
std::string OcrProgramPath(const RunnerSettings& settings);

// Why `program` cannot be started by this runner: missing (the Part's
// "File not exists, Glyphon64.exe", with the real path, whatever the
// configured name) or not executable; nothing when it can. Throws nothing.
std::optional<std::string> OcrProgramProblem(const std::string& program);

// Starts the OCR program for the job (its arguments and umask, which gives
// the output no more rights than the original had) and returns at once: the
// runner never waits for it, the job check collects it later. Throws
// std::runtime_error with OcrProgramProblem's text when the program cannot
// be started; one that passes the check and still fails to start leaves the
// job without a process, for the job check to retry.
//
// A job of state Queued (rendered ahead while every place is taken) is only
// recorded; the job check starts it once a place is free.
//
// The job is recorded (in the context's job store) before the program
// starts, so that no program runs that no job stands for; a job that cannot
// be recorded throws std::runtime_error and starts nothing. The program
// starts once it is written to the job (StartJobProgram); a job that cannot
// be written then is started at the next look at the jobs.
void StartOcrApp(const TaskContext& context, TJob& job);
