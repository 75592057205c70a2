// Two runners on one PostgreSQL database, each a machine of its own (a host
// name and process numbers of its own): a clean run counts the calls that
// the first machine's runner and OCR program make on the files of the
// document, then the first machine goes down at each of them in turn, each
// time on a fresh database, while the second works on. The second must
// finish what the first left (its file once its claim is gone, its job once
// the grace has passed); once the first machine is back, nothing may be
// lost, doubled or left behind.
#include "Installation.h"
#include "PostgresServer.h"
#include "SweepSupport.h"
#include "TestDatabase.h"
#include "Waiting.h"
#include "site/RunnerLiveness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sstream>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The test's short waits: a temporary file nobody wrote for 2 s is a
// leftover, and a runner without its lock is dead 2 * 1 + 1 s after its
// last sign of life.
constexpr int QuietSeconds = 2, ReconnectSeconds = 1;

// What a run adds to the runners' output when the document was not settled
// before the first machine came back, or claims were held after.
constexpr const char* UnfinishedLine =
    "the document had not settled when the first machine came back";
constexpr const char* HeldLine = "claims held once the document had settled";
// The line of a runner that takes over the job of a dead one.
constexpr const char* TakenOverLine = "taken over: ";

std::string InSource() {
    return std::string("in/") + SweepDocument;
}

// The process that a machine's first process, as the namespace's parent
// sees it: the runner, child of unshare.
pid_t FirstProcessOf(pid_t unshare) {
    std::istringstream children(Slurp("/proc/" + std::to_string(unshare) + "/task/" +
                                      std::to_string(unshare) + "/children"));
    pid_t first = -1;
    children >> first;
    return first;
}

// The first machine's and the second machine's installations on one new
// database, the real OCR program beside each runner, and the document in
// the source folder that both watch.
struct SharedSite {
    std::unique_ptr<Installation> a, b;

    SharedSite() {
        std::lock_guard<std::mutex> hold(SweepSetUpLock());
        const QString url = RunningPostgresServer().createDatabase();
        a = std::make_unique<Installation>(url);
        b = std::make_unique<Installation>(url, a.get());
        for (const Installation* inst : {a.get(), b.get()}) {
            fs::copy_file(ProgramDir() + "/Glyphon64", inst->dir.path("Glyphon64"),
                          fs::copy_options::overwrite_existing);
            inst->dir.write("Glyphon64.conf", "Languages=eng\nPagesAtOnce=1\nTurnUpright=NO\n"
                                              "Deskew=NO\n");
        }
        a->dir.mkdir("trace");
        a->sql(QString("UPDATE \"config\" SET \"LeftoverQuietSeconds\" = %1, "
                       "\"ReconnectSeconds\" = %2")
                   .arg(QuietSeconds)
                   .arg(ReconnectSeconds));
        a->dir.write(InSource(), SweepOriginal());
    }

    // Counts (and maybe fails) the first machine's calls on the document's
    // files in the programs named.
    std::vector<std::string> faultEnvironment(const std::string& programs) const {
        std::vector<std::string> env = FaultPreload(programs);
        env.insert(env.end(),
                   {"SCANDOR_FAULT_DIRS=" + a->in + ":" + a->out + ":" + a->backup + ":" + a->tmp,
                    "SCANDOR_FAULT_FIRED=" + a->dir.path("fired"),
                    "SCANDOR_FAULT_TRACE=" + a->dir.path("trace") + "/"});
        return env;
    }

    long long count(const QString& sql) const { return QuerySql(a->dir.root(), sql).toLongLong(); }
    long long jobs(const QString& where) const {
        return count("SELECT COUNT(*) FROM \"Job\" WHERE " + where);
    }
    // Claims of files and jobs that some runner holds now.
    long long claims() const {
        return count(QString("SELECT COUNT(*) FROM pg_locks l WHERE l.locktype = 'advisory' AND "
                             "l.granted AND l.database = (SELECT oid FROM pg_database WHERE "
                             "datname = current_database()) AND NOT (l.classid = %1 AND "
                             "l.objsubid = 2)")
                         .arg(RunnerLockClass));
    }
    bool fired() const { return a->dir.exists("fired"); }

    // The document has left the source and its job has ended.
    bool settled() const {
        return !a->dir.exists(InSource()) && jobs("1 = 1") > 0 &&
               jobs("\"State\" NOT IN ('done', 'failed')") == 0;
    }

    std::unique_ptr<ChildProcess> start(const Installation& inst, const std::string& host,
                                        const std::vector<std::string>& env) const {
        std::lock_guard<std::mutex> hold(SweepSetUpLock());
        return inst.startOnHost(host, true, env);
    }

    // The first machine runs with `env` and, once it holds the document's
    // claim (or went down before), the second one. At the fault's firing a
    // stopped program's machine loses power. Once the document has settled
    // the first machine comes back clean for a whole pass. The runners'
    // output; nothing when no namespaces can be made here.
    std::optional<std::string> run(const std::vector<std::string>& env,
                                   std::chrono::milliseconds limit) const {
        auto first = start(*a, "alpha", env);
        if (!first)
            return std::nullopt;
        WaitUntil([&] { return claims() > 0 || fired() || !first->running() || settled(); }, limit,
                  10ms);
        auto second = start(*b, "beta", {});
        bool cut = false;
        const bool settledBeforeTheReturn = WaitUntil(
            [&] {
                if (!cut && fired() && first->running()) {
                    // A stopped program, or a runner killed at its point:
                    // the whole machine goes down at once.
                    const pid_t machine = FirstProcessOf(first->pid());
                    if (machine > 0)
                        ::kill(machine, SIGKILL);
                    cut = true;
                }
                return settled();
            },
            limit, 50ms);
        std::string log = stop(*first);
        // What the first machine left is a leftover only once nobody has
        // written it for the quiet time: it comes back after that.
        if (fired()) {
            const auto down = fs::last_write_time(a->dir.path("fired"));
            WaitUntil(
                [&] {
                    return fs::file_time_type::clock::now() - down >
                           std::chrono::seconds(QuietSeconds + 1);
                },
                limit, 100ms);
        }
        const auto back = std::time(nullptr);
        first = start(*a, "alpha", {});
        WaitUntil(
            [&] {
                return count(QString("SELECT COUNT(*) FROM \"Runner\" WHERE \"Host\" = 'alpha' "
                                     "AND \"Started\" >= %1 AND \"LastPass\" > 0")
                                 .arg(static_cast<long long>(back))) > 0 &&
                       settled();
            },
            limit, 50ms);
        const long long held = claims();
        log += stop(*first) + stop(*second);
        if (!settledBeforeTheReturn)
            log += "\n" + std::string(UnfinishedLine) + "\n";
        if (held > 0)
            log += "\n" + std::to_string(held) + " " + HeldLine + "\n";
        return log;
    }

    // unshare, which stays in between, passes no stop on while it waits:
    // the runner itself is asked to stop.
    static std::string stop(ChildProcess& runner) {
        if (const pid_t machine = runner.running() ? FirstProcessOf(runner.pid()) : -1; machine > 0)
            ::kill(machine, SIGTERM);
        if (runner.wait(10s) < 0) {
            runner.kill(SIGKILL);
            runner.wait(10s);
        }
        return runner.output();
    }
};

// What the site holds once both runners have settled it.
Finding Inspect(const SharedSite& site, const std::string& log) {
    const Installation& a = *site.a;
    Finding f;
    NoteOriginalKept(f, a, InSource());
    const std::vector<std::string> outputs = OutputsNotingDuplicates(f, a);
    for (const auto& name : outputs)
        if (!SearchablePdf(a.dir.path("out/" + name)))
            f.note(f.unfinished, "out/" + name + " is no complete searchable PDF");
    if (outputs.empty())
        f.note(f.unfinished, "no file in the destination");

    for (const auto& folder : {"in", "out", "backup"})
        for (const auto& name : a.list(folder))
            if (name.starts_with(".scandor-copy-") || name.starts_with(".glyphon-"))
                f.note(f.leftover, std::string(folder) + "/" + name + " left");
    for (const Installation* inst : {site.a.get(), site.b.get()})
        if (fs::exists(inst->cache))
            for (const auto& entry : fs::directory_iterator(inst->cache)) {
                const std::string name = entry.path().filename().string();
                if (name.ends_with(".tif") || name.ends_with(".DAT") || name.ends_with(".done") ||
                    name.starts_with(".scandor-") || name.starts_with(".glyphon-"))
                    f.note(f.leftover, "cache file " + entry.path().string() + " left");
            }
    if (log.find(HeldLine) != std::string::npos)
        f.note(f.leftover, "a claim held");
    if (log.find(UnfinishedLine) != std::string::npos)
        f.note(f.unfinished, UnfinishedLine);

    const long long all = site.jobs("1 = 1");
    const long long finished = site.jobs("\"State\" IN ('done', 'failed')");
    NoteJobs(f, all, finished);
    return f;
}

// Of the runner's points each (every few under the sanitizers, where each
// run is several times slower), of the OCR program's every few: the single
// runner's sweep tries each of those already, here the machine goes down
// with the program. SCANDOR_FAULT_SWEEP_FULL=1 tries every point.
#ifdef SCANDOR_SANITIZED
constexpr long RunnerEvery = 3, OcrEvery = 15;
#else
constexpr long RunnerEvery = 1, OcrEvery = 3;
#endif

struct Trial {
    Point point;
    const char* action; // "kill" in the runner, "stop" in the OCR program
};

} // namespace

TEST(TwoRunnerSweep, AMachineThatGoesDownAtAnyCallLeavesTheOtherNothingLostDoubledOrLeft) {
    const auto started = std::chrono::steady_clock::now();
    SharedSite clean;
    const auto cleanLog = clean.run(clean.faultEnvironment("ScandorRun,Glyphon64"), 60s);
    if (!cleanLog)
        GTEST_SKIP() << "no namespaces here (needs root)";
    ASSERT_TRUE(clean.settled()) << *cleanLog;
    const Finding cleanFinding = Inspect(clean, *cleanLog);
    ASSERT_FALSE(cleanFinding.any()) << cleanFinding.what << "\n" << *cleanLog;

    // SCANDOR_FAULT_SWEEP_ONLY="ScandorRun:12,Glyphon64:40" tries only those
    // points again, to look at what one of them showed.
    const char* only = std::getenv("SCANDOR_FAULT_SWEEP_ONLY");
    const char* full = std::getenv("SCANDOR_FAULT_SWEEP_FULL");
    const bool everyPoint = full && std::string(full) == "1";
    std::vector<Trial> trials;
    for (const auto& [program, every, action] : {std::tuple{"ScandorRun", RunnerEvery, "kill"},
                                                 std::tuple{"Glyphon64", OcrEvery, "stop"}}) {
        const auto traced = ReadTraces(clean.a->dir.path("trace"), program);
        ASSERT_FALSE(traced.empty()) << "no call of " << program << " was counted";
        std::printf("calls counted in %s on the first machine: %zu\n", program, traced.size());
        long n = 0;
        for (const Point& p : traced) {
            const bool chosen =
                only ? (std::string(",") + only + ",")
                               .find("," + p.program + ":" + std::to_string(p.number) + ",") !=
                           std::string::npos
                     : everyPoint || n % every == 0;
            ++n;
            if (chosen)
                trials.push_back({p, action});
        }
    }

    std::atomic<size_t> nextTrial{0};
    std::mutex lock;
    long tried = 0, notReached = 0, takenOver = 0, lost = 0, duplicates = 0, leftovers = 0,
         unfinished = 0;
    std::vector<std::string> reports;
    auto work = [&] {
        for (size_t i; (i = nextTrial++) < trials.size();) {
            const Trial& trial = trials[i];
            SharedSite site;
            std::vector<std::string> env = site.faultEnvironment(trial.point.program);
            env.push_back("SCANDOR_FAULT_AT=" + std::to_string(trial.point.number));
            env.push_back(std::string("SCANDOR_FAULT_ACTION=") + trial.action);
            std::string log;
            Finding f;
            try {
                log = site.run(env, 30s).value_or("");
                f = Inspect(site, log);
            } catch (const std::exception& e) {
                // The test's own look at the database failed: said, not lost.
                f.unfinished = true;
                f.what = std::string("the site could not be looked at: ") + e.what();
            }
            const std::string fired = site.fired() ? site.a->dir.read("fired") : "(not reached)\n";
            std::lock_guard<std::mutex> hold(lock);
            ++tried;
            notReached += !site.fired();
            takenOver += log.find(TakenOverLine) != std::string::npos;
            lost += f.lost;
            duplicates += f.duplicate;
            leftovers += f.leftover;
            unfinished += f.unfinished;
            if (f.any()) {
                const std::string line = trial.point.program + " point " +
                                         std::to_string(trial.point.number) + " (" +
                                         trial.point.call + ") " + trial.action +
                                         ", fired: " + fired + "  " + f.what + "\n";
                std::fputs(line.c_str(), stderr);
                reports.push_back(line + log);
            }
        }
    };
    // SCANDOR_FAULT_SWEEP_WORKERS: the sites tried at once.
    const char* workerSetting = std::getenv("SCANDOR_FAULT_SWEEP_WORKERS");
    const int workerCount = workerSetting ? std::max(1, std::atoi(workerSetting)) : 4;
    std::vector<std::thread> workers;
    for (int w = 0; w < workerCount; ++w)
        workers.emplace_back(work);
    for (auto& w : workers)
        w.join();

    for (const auto& r : reports)
        ADD_FAILURE() << r;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count();
    std::printf("two runners: fault points tried: %ld (machine down; not reached %ld, job taken "
                "over by the other %ld), originals lost: %ld, duplicates: %ld, leftovers: %ld, "
                "unfinished: %ld (%lld s)\n",
                tried, notReached, takenOver, lost, duplicates, leftovers, unfinished,
                static_cast<long long>(seconds));
    std::fflush(stdout);
}
