// What the rendering cannot show and what it hands on besides the pages: an
// XFA form that only an XFA processor lays out is refused as unreadable and
// stays, and the original's bookmarks go to the OCR program beside the Info
// file, pages counted after blank-page removal, until the job is done.
#include "Installation.h"
#include "PdfFixtures.h"
#include "Waiting.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <signal.h>

using namespace std::chrono_literals;

namespace {

bool waitForCalls(const Installation& inst, size_t count, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return inst.ocrCalls().size() >= count; }, timeout, 50ms);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(XfaForms, ADynamicFormIsUnreadableAndStaysWhileAStaticOneIsRendered) {
    Installation inst;
    const std::string dynamic = XfaFormPdf(true, false);
    inst.dir.write("in/dynamic.pdf", dynamic);
    inst.dir.write("in/static.pdf", XfaFormPdf(false, true));
    auto runner = inst.start();
    ASSERT_TRUE(waitForCalls(inst, 1, 60s)) << runner->output();
    EXPECT_EQ(inst.ocrCalls()[0].arguments[1], "Dest=" + inst.out + "/static.pdf");
    ASSERT_TRUE(runner->waitForOutput("Dynamic XFA form, cannot be rendered", 30s))
        << runner->output();
    // Recorded as unreadable before the line is written: not a blank job.
    const std::string log = runner->output();
    EXPECT_EQ(log.find("Alle Seiten leer"), std::string::npos) << log;
    EXPECT_EQ(CountOf(log, "Speicher neue Datei "), 1u) << log;
    EXPECT_EQ(inst.dir.read("in/dynamic.pdf"), dynamic);
    EXPECT_EQ(inst.dir.read("backup/dynamic.pdf"), dynamic);
    EXPECT_FALSE(inst.dir.exists("out/dynamic.pdf"));

    ChildProcess status(inst.runner, {"--status"}, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
    status.wait(30s);
    EXPECT_NE(status.output().find("unreadable: " + inst.in +
                                   "/dynamic.pdf: Dynamic XFA form, cannot be rendered"),
              std::string::npos)
        << status.output();
    runner->kill(SIGTERM);
    runner->wait(10s);
}

TEST(Bookmarks, LieBesideTheInfoFileWithThePagesLeftUntilTheJobIsDone) {
    Installation inst;
    // 10 ten-thousandths: the white third page goes.
    inst.sql("UPDATE Task SET BlankPageDel = 1, BlankPageTol = 10");
    inst.dir.write("in/a.pdf", BookmarkedPdf());
    // A moment's work, so that the file can be read while the job runs.
    auto runner = inst.start({"SCANDOR_FAKE_OCR_DELAY_MS=1500"});
    ASSERT_TRUE(waitForCalls(inst, 1, 60s)) << runner->output();
    const std::vector<std::string> args = inst.ocrCalls()[0].arguments;
    ASSERT_EQ(args.size(), 6u);
    const std::string info = args[2].substr(std::string("Info=").size());
    const std::string outline = info + ".outline";
    ASSERT_TRUE(std::filesystem::exists(outline)) << outline;
    EXPECT_EQ(readWhole(outline), "Scandor-Outline 1\r\n"
                                  "1\t1\tKapitel 1\r\n"
                                  "2\t2\t\xC3\x9C"
                                  "bersicht \xE2\x80\x93 1.1\r\n"
                                  "2\t3\tLeerseite\r\n"
                                  "1\t3\tAnhang\r\n");
    // Done: it goes with the TIFF and the Info file.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(inst.cache))
                if (entry.path().extension() == ".outline" || entry.path().extension() == ".DAT")
                    return false;
            return true;
        },
        30s))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
}
