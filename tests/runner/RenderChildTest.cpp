// Documents are rendered in a program of their own: one that takes long
// holds up neither the other tasks nor a stop, and one that runs over its
// time or memory is marked unreadable while the runner goes on.
#include "runner/RenderChild.h"
#include "ChildProcess.h"
#include "Installation.h"
#include "PdfFixtures.h"
#include "SlowPdf.h"
#include "TempFolder.h"
#include "TestDatabase.h"
#include "Waiting.h"
#include "runner/render/RenderDocument.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <signal.h>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

int JobsWhere(const Installation& inst, const QString& where) {
    return QuerySql(inst.dir.root(), "SELECT count(*) FROM \"Job\" WHERE " + where).toInt();
}

// Processes that run the installation's rendering program now; with
// `rights`, the lines of their status that say what they may do.
int RenderProgramsRunning(const Installation& inst, std::string* rights = nullptr) {
    const std::string program = inst.dir.root() + "/ScandorRender";
    int running = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path() / "exe", unreadable) != program)
            continue;
        ++running;
        std::ifstream status(entry.path() / "status");
        for (std::string line; rights && std::getline(status, line);)
            if (line.starts_with("Cap") || line.starts_with("NoNewPrivs"))
                *rights += line + "\n";
    }
    return running;
}

// Whether the rendering program was built with the address sanitizer, whose
// shadow memory is more than any address-space limit: it sets none then.
bool RendererIsSanitized() {
    std::ifstream program(ProgramDir() + "/ScandorRender", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(program)),
                            std::istreambuf_iterator<char>());
    return bytes.find("libasan.so") != std::string::npos;
}

// Many seconds of rendering on any machine, in 3 KB.
std::string SlowPdf() {
    return NestedFormPdf(40, 4, 5);
}

} // namespace

TEST(RenderChild, ASlowDocumentHoldsUpNeitherAnotherTasksFileNorAStop) {
    Installation inst;
    const std::string in2 = inst.dir.mkdir("in2"), out2 = inst.dir.mkdir("out2");
    inst.addTask(in2, out2, inst.dir.mkdir("backup2"));
    const std::string slow = SlowPdf();
    inst.dir.write("in/slow.pdf", slow);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput("Render File: " + inst.in + "/slow.pdf", 30s))
        << runner->output();
    const auto dropped = std::chrono::steady_clock::now();
    inst.dir.write("in2/a.pdf", ScanPdf(1));
    // WaitForNextRun is 1 s: the next pass takes it, whatever the other
    // task's rendering does meanwhile.
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s)) << runner->output();
    const auto delivered = std::chrono::steady_clock::now() - dropped;
    EXPECT_LT(delivered, 4s) << runner->output();
    EXPECT_NE(inst.ocrCalls()[0].arguments[1].find(out2 + "/a.pdf"), std::string::npos);
    // Its supervisor and its worker, with no rights at all.
    std::string rights;
    EXPECT_EQ(RenderProgramsRunning(inst, &rights), 2) << "the slow document is still rendered";
    EXPECT_EQ(CountOf(rights, "NoNewPrivs:\t1"), 2u) << rights;
    for (const char* set : {"CapPrm", "CapEff", "CapBnd", "CapAmb", "CapInh"})
        EXPECT_EQ(CountOf(rights, std::string(set) + ":\t0000000000000000"), 2u) << rights;

    const auto stopped = std::chrono::steady_clock::now();
    runner->kill(SIGTERM);
    EXPECT_EQ(runner->wait(5s), 0) << runner->output();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s) << runner->output();
    EXPECT_EQ(inst.dir.read("in/slow.pdf"), slow);
    // Only the delivered document's files stay in the cache, for its job.
    const std::string tiff =
        QuerySql(inst.dir.root(), "SELECT CAST(\"TiffPath\" AS TEXT) FROM \"Job\"")
            .toString()
            .toStdString();
    const std::string info =
        QuerySql(inst.dir.root(), "SELECT CAST(\"InfoPath\" AS TEXT) FROM \"Job\"")
            .toString()
            .toStdString();
    for (const auto& name : inst.list("tmp/ScandorCache"))
        EXPECT_TRUE((inst.cache + "/" + name).starts_with(tiff) ||
                    (inst.cache + "/" + name).starts_with(info))
            << name << " is not the delivered document's";
    EXPECT_EQ(inst.ocrCalls().size(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return RenderProgramsRunning(inst) == 0; }, 2s));
    EXPECT_EQ(JobsWhere(inst, "\"State\" = 'unreadable'"), 0) << "a stop is no fault of the PDF";
}

// The budget of the whole document and its memory limit, each set small
// in the settings: the document over it is unreadable with its reason,
// left in its source, and the next file of the task is delivered.
TEST(RenderChild, ADocumentOverItsBudgetOrItsMemoryIsUnreadableAndTheRunnerGoesOn) {
    struct Case {
        const char* what;
        QString settings;
        std::string pdf;
        std::string reason;
    };
    const Case cases[] = {
        {"time", "\"RenderTimeLimit\" = 1", SlowPdf(), "Rendering over its time limit of 1 s"},
        {"memory", "\"RenderMemoryLimit\" = 100", LargePagePdf(3000), ""},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "memory" && RendererIsSanitized()) {
            std::cout << "memory limit not set in a renderer built with the address sanitizer\n";
            continue;
        }
        Installation inst;
        inst.sql("UPDATE \"config\" SET " + c.settings);
        inst.dir.write("in/a-bad.pdf", c.pdf);
        inst.dir.write("in/b-good.pdf", ScanPdf(1));
        auto runner = inst.start();
        ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s))
            << c.what << runner->output();
        EXPECT_EQ(JobsWhere(inst, "\"State\" = 'unreadable' AND \"LastError\" LIKE '%" +
                                      QString::fromStdString(c.reason) + "%'"),
                  1)
            << c.what << runner->output();
        EXPECT_EQ(JobsWhere(inst, "\"State\" = 'unreadable' AND \"LastError\" <> ''"), 1);
        EXPECT_EQ(inst.dir.read("in/a-bad.pdf"), c.pdf) << c.what;
        EXPECT_FALSE(inst.dir.exists("in/b-good.pdf")) << c.what;
        EXPECT_TRUE(runner->running()) << c.what;
        runner->kill(SIGTERM);
        EXPECT_EQ(runner->wait(5s), 0) << c.what;
        // Not rendered again while it is unchanged.
        EXPECT_EQ(CountOf(runner->output(), "Render File: " + inst.in + "/a-bad.pdf"), 1u)
            << c.what << runner->output();
    }
}

// A source that only its owner may read: the runner, as root, opens it, and
// the renderer, which has given up the rights to open it itself, reads it
// through the descriptor it was handed.
TEST(RenderChild, ARootRunnerRendersASourceOnlyItsOwnerMayRead) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the file to another user";
    Installation inst;
    const std::string path = inst.dir.write("in/a.pdf", ScanPdf(1));
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    auto runner = inst.start();
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s)) << runner->output();
    runner->kill(SIGTERM);
    EXPECT_EQ(runner->wait(5s), 0);
    EXPECT_EQ(JobsWhere(inst, "\"State\" = 'unreadable'"), 0) << runner->output();
}

// A rendering always runs under a memory limit; only memory that runs out
// makes that the document's fault. A source that cannot be read or a cache
// file that cannot be made says nothing of the document, which must not be
// marked unreadable for it and left alone until somebody changes it.
TEST(RenderDocument, AFileOfOurOwnThatFailsIsNoFaultOfTheDocument) {
    TempFolder dir;
    const std::string pdf = dir.write("a.pdf", ScanPdf(1));
    struct Case {
        const char* what;
        std::string source, tiff, info;
    };
    const Case cases[] = {
        {"cache folder gone", pdf, dir.path("gone/a.tif"), dir.path("gone/a.DAT")},
        {"source gone", dir.path("missing.pdf"), dir.path("b.tif"), dir.path("b.DAT")},
    };
    for (const Case& c : cases) {
        TRenderRequest request;
        request.tiff = c.tiff;
        request.info = c.info;
        request.memoryLimitMiB = 4096;
        const TRenderResult result = RenderDocument(c.source, request, {});
        EXPECT_EQ(result.kind, RenderKind::Other) << c.what << ": " << result.message;
        EXPECT_FALSE(std::filesystem::exists(c.tiff)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(c.info)) << c.what;
    }
}

// A renderer taken over by what it reads may write anything into its
// pipe: the runner keeps no more of it than a result can hold, ends it and
// marks the document.
TEST(RenderChild, ARendererThatFloodsItsPipeIsEndedAndTheDocumentMarked) {
    TempFolder dir;
    const std::string program = dir.write("flood", "#!/bin/sh\nexec yes >&4\n");
    dir.chmod("flood", 0700);
    dir.write("a.pdf", ScanPdf(1));
    const int input = ::open(dir.path("a.pdf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    TRenderRequest request;
    request.tiff = dir.path("a.tif");
    request.info = dir.path("a.DAT");
    const auto started = std::chrono::steady_clock::now();
    const TRenderResult result = RenderAndWait(program, input, request, 30s, {});
    ::close(input);
    EXPECT_EQ(result.kind, RenderKind::Document) << result.message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}
