// A document's whole life under every single failing call: a clean run
// counts the calls that the runner and the OCR program make on the files of
// the installation, then each of them in turn fails with an error that call
// can return, and kills its program, each in a fresh installation; a clean
// runner then finishes what was left. After each, nothing may be lost,
// doubled or left behind.
#include "Installation.h"
#include "Waiting.h"

#include "SweepSupport.h"
#include "TestDatabase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// An installation with the real OCR program beside the runner, quick
// settings for it, and the document in its source folder.
Installation NewInstallation() {
    std::lock_guard<std::mutex> hold(SweepSetUpLock());
    return Installation();
}

struct Site {
    Installation inst;

    Site() : inst(NewInstallation()) {
        fs::copy_file(ProgramDir() + "/Glyphon64", inst.dir.path("Glyphon64"),
                      fs::copy_options::overwrite_existing);
        inst.dir.write("Glyphon64.conf", "Languages=eng\nPagesAtOnce=1\nTurnUpright=NO\n"
                                         "Deskew=NO\n");
        inst.dir.mkdir("trace");
        inst.dir.write(std::string("in/") + SweepDocument, SweepOriginal());
    }

    // The environment that counts (and maybe fails) the calls on the
    // installation's files in the programs named.
    std::vector<std::string> faultEnvironment(const std::string& programs) const {
        std::vector<std::string> env = FaultPreload(programs);
        // The rendering program renders in a worker it forks.
        env.insert(env.end(), {"SCANDOR_FAULT_FORKS=ScandorRender",
                               "SCANDOR_FAULT_DIRS=" + inst.in + ":" + inst.out + ":" +
                                   inst.backup + ":" + inst.tmp + ":" + inst.dir.path("Data"),
                               "SCANDOR_FAULT_FIRED=" + inst.dir.path("fired"),
                               "SCANDOR_FAULT_TRACE=" + inst.dir.path("trace") + "/"});
        return env;
    }

    long long jobs(const QString& where) const {
        return QuerySql(inst.dir.root(), "SELECT COUNT(*) FROM Job WHERE " + where).toLongLong();
    }

    // The document has left the source and its job has ended.
    bool settled() const {
        return !inst.dir.exists(std::string("in/") + SweepDocument) && jobs("1 = 1") > 0 &&
               jobs("State NOT IN ('done', 'failed')") == 0;
    }

    // The runner of process `pid` has ended a pass (and with it the look at
    // the jobs and the leftovers of its start).
    bool passed(pid_t pid) const {
        return QuerySql(
                   inst.dir.root(),
                   QString("SELECT COUNT(*) FROM Runner WHERE PID = %1 AND LastPass > 0").arg(pid))
                   .toLongLong() > 0;
    }

    // Runs a runner until the document has settled (after one whole pass
    // of its own, when `wholePass`) or `limit` has passed, then stops it; its
    // output.
    std::string runUntilSettled(const std::vector<std::string>& env,
                                std::chrono::milliseconds limit, bool wholePass) const {
        std::unique_lock<std::mutex> starting(SweepSetUpLock());
        auto runner = inst.start(env);
        starting.unlock();
        WaitUntil(
            [&] {
                return !runner->running() || ((!wholePass || passed(runner->pid())) && settled());
            },
            limit, 50ms);
        runner->kill(SIGTERM);
        if (runner->wait(10s) < 0) {
            runner->kill(SIGKILL);
            runner->wait(10s);
        }
        return runner->output();
    }
};

// What a site holds once a clean runner has settled it.
Finding Inspect(const Site& site, const std::string& log) {
    const Installation& inst = site.inst;
    Finding f;
    NoteOriginalKept(f, inst, std::string("in/") + SweepDocument);
    const std::vector<std::string> outputs = OutputsNotingDuplicates(f, inst);
    for (const auto& name : outputs) {
        const std::string path = inst.dir.path("out/" + name);
        const bool copied = inst.dir.read("out/" + name) == SweepOriginal() &&
                            CountOf(log, "Original kopiert: " + inst.out + "/" + SweepDocument) > 0;
        if (!copied && !SearchablePdf(path))
            f.note(f.unfinished, "out/" + name + " is no complete searchable PDF");
    }
    if (outputs.empty())
        f.note(f.unfinished, "no file in the destination");

    for (const auto& folder : {"in", "out", "backup"})
        for (const auto& name : inst.list(folder))
            if (name.starts_with(".scandor-copy-") || name.starts_with(".glyphon-"))
                f.note(f.leftover, std::string(folder) + "/" + name + " left");
    if (fs::exists(inst.cache))
        for (const auto& name : inst.list("tmp/ScandorCache"))
            if (name.ends_with(".tif") || name.ends_with(".DAT") || name.ends_with(".done") ||
                name.starts_with(".scandor-") || name.starts_with(".glyphon-"))
                f.note(f.leftover, "cache file " + name + " left");

    const long long all = site.jobs("1 = 1");
    const long long finished = site.jobs("State IN ('done', 'failed')");
    NoteJobs(f, all, finished);
    return f;
}

// Which failures are tried at a point of the programs' own files: in the
// test run each point one of the two, errno and kill taking turns, so that
// every point is tried in half the time; SCANDOR_FAULT_SWEEP_FULL=1 tries
// both at every point. Of the database's points, run by a library that
// proves its own failure handling, every few.
#ifdef SCANDOR_SANITIZED
// Under the sanitizers each run is several times slower: a sample of the
// points, each with both failures.
constexpr long OwnEvery = 15, DatabaseEvery = 40;
constexpr bool BothByDefault = true;
#else
constexpr long OwnEvery = 1, DatabaseEvery = 6;
constexpr bool BothByDefault = false;
#endif

struct Trial {
    Point point;
    bool kill;
};

// A renderer killed halfway is a crash, which marks the document unreadable
// by design (its own tests show that); at its points only the failing call
// is tried, which must cost the document nothing but a later pass.
bool MayKill(const Point& point) {
    return point.program != "ScandorRender";
}

std::vector<Trial> Chosen(const std::vector<Point>& points, bool bothAtEachPoint) {
    std::vector<Trial> chosen;
    long own = 0, database = 0, taken = 0;
    for (const Point& p : points) {
        if (!(p.database ? database++ % DatabaseEvery == 0 : own++ % OwnEvery == 0))
            continue;
        if (!MayKill(p)) {
            chosen.push_back({p, false});
        } else if (bothAtEachPoint) {
            chosen.push_back({p, false});
            chosen.push_back({p, true});
        } else {
            chosen.push_back({p, taken++ % 2 == 1});
        }
    }
    return chosen;
}

} // namespace

TEST(FaultSweep, NoFailingCallLosesDoublesOrLeavesAnything) {
    const auto started = std::chrono::steady_clock::now();
    Site clean;
    const std::string cleanLog = clean.runUntilSettled(
        clean.faultEnvironment("ScandorRun,ScandorRender,Glyphon64"), 120s, false);
    ASSERT_TRUE(clean.settled()) << cleanLog;
    const Finding cleanFinding = Inspect(clean, cleanLog);
    ASSERT_FALSE(cleanFinding.any()) << cleanFinding.what << "\n" << cleanLog;

    // SCANDOR_FAULT_SWEEP_TRACES=<folder> keeps the clean run's traces there.
    if (const char* keep = std::getenv("SCANDOR_FAULT_SWEEP_TRACES"))
        fs::copy(clean.inst.dir.path("trace"), keep,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // SCANDOR_FAULT_SWEEP_ONLY="ScandorRun:12,Glyphon64:40" tries only those
    // points again, to look at what one of them showed.
    const char* only = std::getenv("SCANDOR_FAULT_SWEEP_ONLY");
    const char* full = std::getenv("SCANDOR_FAULT_SWEEP_FULL");
    const bool bothAtEachPoint = BothByDefault || (full && std::string(full) == "1");
    std::vector<Trial> trials;
    for (const char* program : {"ScandorRun", "ScandorRender", "Glyphon64"}) {
        auto traced = ReadTraces(clean.inst.dir.path("trace"), program);
        ASSERT_FALSE(traced.empty()) << "no call of " << program << " was counted";
        const auto inDatabase =
            std::count_if(traced.begin(), traced.end(), [](const Point& p) { return p.database; });
        std::printf("calls counted in %s: %zu (database %ld)\n", program, traced.size(),
                    static_cast<long>(inDatabase));
        if (!only) {
            for (Trial& t : Chosen(traced, bothAtEachPoint))
                trials.push_back(std::move(t));
            continue;
        }
        for (const Point& p : traced)
            if ((std::string(",") + only + ",")
                    .find("," + p.program + ":" + std::to_string(p.number) + ",") !=
                std::string::npos)
                for (bool kill : {false, true})
                    if (!kill || MayKill(p))
                        trials.push_back({p, kill});
    }

    std::atomic<size_t> nextTrial{0};
    std::mutex lock;
    long tried[2] = {0, 0}, lost = 0, duplicates = 0, leftovers = 0, unfinished = 0;
    std::vector<std::string> reports;
    auto work = [&] {
        for (size_t i; (i = nextTrial++) < trials.size();) {
            const Trial& trial = trials[i];
            Site site;
            std::vector<std::string> env = site.faultEnvironment(trial.point.program);
            env.push_back("SCANDOR_FAULT_AT=" + std::to_string(trial.point.number));
            env.push_back(std::string("SCANDOR_FAULT_ACTION=") + (trial.kill ? "kill" : "errno"));
            std::string log = site.runUntilSettled(env, 20s, false);
            log += site.runUntilSettled({}, 20s, true);
            const Finding f = Inspect(site, log);
            const std::string fired =
                site.inst.dir.exists("fired") ? site.inst.dir.read("fired") : "(not reached)\n";
            std::lock_guard<std::mutex> hold(lock);
            ++tried[trial.kill];
            lost += f.lost;
            duplicates += f.duplicate;
            leftovers += f.leftover;
            unfinished += f.unfinished;
            if (f.any()) {
                const std::string line = trial.point.program + " point " +
                                         std::to_string(trial.point.number) + " (" +
                                         trial.point.call + ") " + (trial.kill ? "kill" : "errno") +
                                         ", fired: " + fired + "  " + f.what + "\n";
                // At once, so that a long sweep shows what it finds.
                std::fputs(line.c_str(), stderr);
                reports.push_back(line + log);
            }
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w)
        workers.emplace_back(work);
    for (auto& w : workers)
        w.join();

    for (const auto& r : reports)
        ADD_FAILURE() << r;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count();
    std::printf("fault points tried: %ld (errno %ld, kill %ld), originals lost: %ld, "
                "duplicates: %ld, leftovers: %ld, unfinished: %ld (%lld s)\n",
                tried[0] + tried[1], tried[0], tried[1], lost, duplicates, leftovers, unfinished,
                static_cast<long long>(seconds));
    std::fflush(stdout);
}
