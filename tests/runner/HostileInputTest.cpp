// The runner on shares that anybody can write to: folder settings that point
// back at the source, names that would forge log lines, settings that would
// spin. Through the real program on real folders.
#include "Installation.h"
#include "PdfFixtures.h"
#include "SmallDisk.h"
#include "Waiting.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <stdlib.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

TEST(FolderAliases, ATaskWhoseDestinationOrBackupIsItsSourceIsSkippedAndItsFilesStay) {
    struct Case {
        const char* name;
        std::string destination; // relative to the installation; empty: out
        std::string backup;      // empty: backup
        bool dated = false;
        bool destinationIsBackup = false;
    } cases[] = {
        {"backup is source/.", "", "in/.", false},
        {"backup is a link to source", "", "link-to-in", false},
        {"destination is source", "in", "", false},
        {"destination is source with a trailing slash", "in/", "", false},
        {"destination is backup", "backup/.", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        ASSERT_EQ(::symlink(inst.in.c_str(), inst.dir.path("link-to-in").c_str()), 0);
        std::string destination = c.destination.empty() ? inst.out : inst.dir.path(c.destination);
        std::string backup = c.backup.empty() ? inst.backup : inst.dir.path(c.backup);
        inst.sql(QString("UPDATE Task SET Destination = '%1', Backup = '%2'")
                     .arg(QString::fromStdString(destination), QString::fromStdString(backup)));
        std::string pdf = ScanPdf(1);
        inst.dir.write("in/a.pdf", pdf);
        auto runner = inst.start();
        std::string line =
            c.destinationIsBackup
                ? "skipped, Destination is the Backup folder: Destination=" + destination +
                      " Backup=" + backup
                : "skipped, Destination or Backup is the Source folder: Source=" + inst.in +
                      " Destination=" + destination + " Backup=" + backup;
        ASSERT_TRUE(runner->waitForOutput(line, 30s)) << runner->output();
        // One line a pass, and the next pass refuses again.
        for (int i = 0; i < 100 && CountOf(runner->output(), line) < 2; ++i)
            std::this_thread::sleep_for(50ms);
        runner->kill(SIGTERM);
        runner->wait(10s);
        EXPECT_GE(CountOf(runner->output(), line), 2u);
        EXPECT_EQ(inst.dir.read("in/a.pdf"), pdf);
        EXPECT_EQ(CountOf(runner->output(), "Add File"), 0u) << runner->output();
        EXPECT_TRUE(inst.ocrCalls().empty());
        EXPECT_TRUE(inst.list("backup").empty());
        EXPECT_TRUE(inst.list("out").empty());
    }
}

TEST(FolderAliases, ADatedBackupFolderThatIsTheSourceIsRefusedToo) {
    Installation inst;
    // Backup/<year>/<month> of today is the source folder itself.
    std::string root = inst.dir.mkdir("share");
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char month[64];
    std::strftime(month, sizeof month, "%B", &tm); // the runner runs under LC_ALL=C
    std::string dated = inst.dir.mkdir("share/" + std::to_string(tm.tm_year + 1900) + "/" + month);
    inst.sql(QString("UPDATE Task SET Source = '%1', Backup = '%2', BackupDateDir = 1")
                 .arg(QString::fromStdString(dated), QString::fromStdString(root)));
    std::string pdf = ScanPdf(1);
    std::string file = dated + "/a.pdf";
    inst.dir.write(file.substr(inst.dir.root().size() + 1), pdf);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput("skipped, Destination or Backup is the Source folder", 30s))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(inst.dir.read(file.substr(inst.dir.root().size() + 1)), pdf);
    EXPECT_TRUE(inst.ocrCalls().empty());
}

TEST(LogLines, ControlCharactersOfAFileNameAreWrittenEscapedOnOneLine) {
    Installation inst;
    std::string name = "a\nb\r\x1b[31mred\x7f.pdf";
    inst.dir.write("in/" + name, ScanPdf(1));
    auto runner = inst.start();
    std::string escaped = inst.in + "/a\\nb\\r\\x1b[31mred\\x7f.pdf";
    ASSERT_TRUE(runner->waitForOutput("Speicher neue Datei " + inst.out + "/a\\nb", 60s))
        << runner->output();
    for (int i = 0; i < 200 && inst.ocrCalls().empty(); ++i)
        std::this_thread::sleep_for(50ms);
    runner->kill(SIGTERM);
    runner->wait(10s);
    std::string output = runner->output();
    EXPECT_NE(output.find("Add File: " + escaped + " \n"), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
    EXPECT_EQ(output.find('\r'), std::string::npos);
    // Every line still carries its time stamp: nothing began a line of its own.
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = output.substr(start, end - start);
        EXPECT_TRUE(line.empty() || line.starts_with("! ") || line.find(": ") != std::string::npos)
            << line;
    }
    // The OCR program still gets the real name.
    ASSERT_EQ(inst.ocrCalls().size(), 1u);
    EXPECT_EQ(inst.ocrCalls()[0].arguments[1], "Dest=" + inst.out + "/" + name);
}

TEST(Settings, APauseOfZeroBetweenPassesIsTakenAsOneSecond) {
    Installation inst;
    inst.sql("UPDATE config SET WaitForNextRun = 0; UPDATE Task SET Source = '/gone'");
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput("Source Directory missing:/gone", 30s)) << runner->output();
    std::this_thread::sleep_for(3s);
    runner->kill(SIGTERM);
    runner->wait(10s);
    // About one pass a second (the old busy loop wrote thousands).
    size_t passes = CountOf(runner->output(), "Source Directory missing:/gone");
    EXPECT_GE(passes, 2u);
    EXPECT_LE(passes, 6u);
}

// A cache folder that somebody else made first is never used, and costs
// nothing: the runner works in a private folder of its own beside it. Files
// in the refused folder are not the runner's to remove, however much they
// look like its leftovers: the name may be a link into somebody's folder,
// or another installation's live cache.
TEST(HostileCache, ACacheFolderThatIsNotPrivateIsNeverUsedAndTheWorkGoesOnBesideIt) {
    struct Case {
        const char* name;
        void (*plant)(const Installation& inst);
        const char* reason;
        bool needsRoot = false;
    } cases[] = {
        {"a link to a folder elsewhere",
         [](const Installation& inst) {
             std::string elsewhere = inst.dir.mkdir("elsewhere");
             inst.dir.chmod("elsewhere", 0700);
             ASSERT_EQ(::symlink(elsewhere.c_str(), inst.cache.c_str()), 0);
         },
         "is a symbolic link"},
        {"a plain file", [](const Installation& inst) { inst.dir.write("tmp/ScandorCache", "x"); },
         "is not a folder"},
        {"open to everybody",
         [](const Installation& inst) {
             inst.dir.mkdir("tmp/ScandorCache");
             inst.dir.chmod("tmp/ScandorCache", 0777);
         },
         "is open to group or others (mode 0777)"},
        {"another user's",
         [](const Installation& inst) {
             inst.dir.mkdir("tmp/ScandorCache");
             inst.dir.chmod("tmp/ScandorCache", 0700);
             ASSERT_EQ(::chown(inst.cache.c_str(), 65534, 65534), 0);
         },
         "belongs to user 65534", true},
    };
    const std::vector<std::string> planted = {"A.DAT", "A.DAT.done", "A.tif"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can give a folder away
        Installation inst;
        c.plant(inst);
        // Where the name leads, files that look like leftovers, long quiet.
        const std::string folder = inst.dir.exists("elsewhere") ? "elsewhere" : "tmp/ScandorCache";
        const bool aFolder = c.reason != std::string("is not a folder");
        if (aFolder)
            for (const auto& name : planted) {
                inst.dir.write(folder + "/" + name, "somebody's");
                inst.dir.age(folder + "/" + name, 7200);
            }
        const std::string pdf = ScanPdf(1);
        inst.dir.write("in/a.pdf", pdf);
        auto runner = inst.start();
        ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s))
            << runner->output();
        std::this_thread::sleep_for(1500ms); // more passes
        runner->kill(SIGTERM);
        runner->wait(10s);
        const std::string line = "Cache folder " + inst.cache + " not used, it " + c.reason;
        EXPECT_EQ(CountOf(runner->output(), line), 1u) << runner->output();
        EXPECT_EQ(CountOf(runner->output(), "; using " + inst.tmp + "/ScandorCache-"), 1u)
            << runner->output();
        // The work went on in a private folder of the runner's own beside it.
        const std::string source = inst.ocrCalls()[0].arguments[0];
        EXPECT_EQ(source.rfind("Source=" + inst.tmp + "/ScandorCache-", 0), 0u) << source;
        EXPECT_EQ(inst.dir.read("backup/a.pdf"), pdf);
        EXPECT_EQ(CountOf(runner->output(), "Leftover cache file removed"), 0u) << runner->output();
        if (!aFolder) {
            EXPECT_EQ(inst.dir.read("tmp/ScandorCache"), "x");
            continue;
        }
        // Neither used nor swept.
        EXPECT_EQ(inst.list(folder), planted);
        for (const auto& name : planted)
            EXPECT_EQ(inst.dir.read(folder + "/" + name), "somebody's") << name;
    }
}

// A runner that has to work beside the refused folder takes its own folder
// of an earlier start again, and clears what a killed rendering left there;
// a folder of that name that is not private is never taken, nor one whose
// cache is not.
TEST(HostileCache, ARestartedRunnerTakesItsOwnFolderAgainAndClearsWhatWasLeftThere) {
    Installation inst;
    inst.dir.mkdir("tmp/ScandorCache");
    inst.dir.chmod("tmp/ScandorCache", 0777);
    const std::string prefix = "ScandorCache-" + std::to_string(::geteuid()) + "-";
    const std::string open = "tmp/" + prefix + "000000";
    inst.dir.mkdir(open);
    inst.dir.chmod(open, 0755);
    const auto ownFolders = [&] {
        std::vector<std::string> own;
        for (const auto& name : inst.list("tmp"))
            if (name.starts_with(prefix))
                own.push_back(name);
        return own;
    };
    const auto run = [&](const std::string& name, size_t calls) {
        inst.dir.write("in/" + name, ScanPdf(1));
        auto runner = inst.start();
        EXPECT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == calls; }, 30s))
            << runner->output();
        runner->kill(SIGTERM);
        runner->wait(10s);
        return runner->output();
    };
    run("a.pdf", 1);
    const auto first = ownFolders();
    ASSERT_EQ(first.size(), 2u) << "the open folder was taken";
    const std::string own = first[0] == prefix + "000000" ? first[1] : first[0];
    for (const char* left : {"ORPHAN.tif", "ORPHAN.DAT"})
        inst.dir.write("tmp/" + own + "/ScandorCache/" + left, "a killed rendering's");

    const std::string log = run("b.pdf", 2);
    EXPECT_EQ(ownFolders(), first);
    EXPECT_EQ(CountOf(log, "; using " + inst.tmp + "/" + own + "/ScandorCache instead"), 1u) << log;
    EXPECT_EQ(inst.ocrCalls()[1].arguments[0].rfind("Source=" + inst.tmp + "/" + own + "/", 0), 0u);
    EXPECT_FALSE(inst.dir.exists("tmp/" + own + "/ScandorCache/ORPHAN.tif"));
    EXPECT_FALSE(inst.dir.exists("tmp/" + own + "/ScandorCache/ORPHAN.DAT"));
    EXPECT_TRUE(inst.list(open).empty());

    // Its cache spoilt, the folder is passed over: one new folder, taken
    // again at the start after.
    inst.dir.chmod("tmp/" + own + "/ScandorCache", 0777);
    run("c.pdf", 3);
    const auto third = ownFolders();
    ASSERT_EQ(third.size(), 3u);
    run("d.pdf", 4);
    EXPECT_EQ(ownFolders(), third);
    EXPECT_EQ(inst.ocrCalls()[3].arguments[0].rfind("Source=" + inst.tmp + "/" + own + "/", 0),
              std::string::npos);
}

// A source folder in which the runner may not delete would have every
// original backed up and handed on, and then stay there for ever: nothing is
// taken from it, and that is said once, not in every pass.
TEST(HostileVolume, NoFileIsTakenFromASourceFolderTheRunnerCannotDeleteIn) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a read-only source needs root";
    Installation inst;
    SmallDisk disk{inst.in, 1024};
    ASSERT_TRUE(disk.mounted());
    const std::string pdf = ScanPdf(1);
    inst.dir.write("in/a.pdf", pdf);
    ASSERT_TRUE(disk.makeReadOnly());
    auto runner = inst.start();
    const std::string line = "Source folder not writable, no file taken: " + inst.in;
    ASSERT_TRUE(runner->waitForOutput(line, 30s)) << runner->output();
    std::this_thread::sleep_for(2500ms); // more passes
    runner->kill(SIGTERM);
    runner->wait(10s);
    const std::string output = runner->output();
    EXPECT_EQ(CountOf(output, line), 1u) << output;
    for (const char* never : {"Add File", "Render File", "Already handed", "Can not delete"})
        EXPECT_EQ(CountOf(output, never), 0u) << never << "\n" << output;
    EXPECT_TRUE(inst.ocrCalls().empty());
    EXPECT_TRUE(inst.list("backup").empty());
    EXPECT_EQ(inst.dir.read("in/a.pdf"), pdf);
}

// A backup volume too small for a file is not filled to the brim on every
// pass: the copy is not begun, one line names the file and the reason, and
// the other files go on.
TEST(HostileVolume, ABackupThatWouldFillItsVolumeIsNotBegunAndSaidOnce) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small volume needs root";
    Installation inst;
    SmallDisk disk{inst.backup, 20 * 1024};
    ASSERT_TRUE(disk.mounted());
    {
        std::string big(30 << 20, 'x');
        inst.dir.write("in/big.pdf", big);
    }
    inst.dir.write("in/small.pdf", ScanPdf(1));
    auto runner = inst.start();
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s)) << runner->output();
    std::this_thread::sleep_for(2500ms); // more passes
    runner->kill(SIGTERM);
    runner->wait(10s);
    const std::string out = runner->output();
    EXPECT_EQ(CountOf(out, "Backup of " + inst.in + "/big.pdf not made: Not enough room in " +
                               inst.backup + ": "),
              1u)
        << out;
    EXPECT_EQ(CountOf(out, "Die Datei " + inst.out + "/big.pdf konnte nicht gesichert werden"), 1u)
        << out;
    EXPECT_EQ(inst.list("backup"), std::vector<std::string>{"small.pdf"});
    EXPECT_EQ(std::filesystem::file_size(inst.in + "/big.pdf"), 30u << 20);
}

// A user's link at the destination name to a terminal the user holds: it is
// renamed aside unopened, and the runner, a session leader as under systemd,
// never takes that terminal as its own (whose hang-up would end it).
TEST(HostileDestination, ALinkToATerminalIsRenamedAsideAndNeverBecomesTheRunnersTerminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    Installation inst;
    ASSERT_EQ(::symlink(terminal.c_str(), (inst.out + "/a.pdf").c_str()), 0);
    inst.dir.write("in/a.pdf", ScanPdf(1));
    ChildProcess runner(
        "/usr/bin/setsid", {inst.runner},
        {"LC_ALL=C", "LANG=C", "TMPDIR=" + inst.tmp, "SCANDOR_FAKE_OCR_DIR=" + inst.calls});
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s)) << runner.output();
    // /proc/<pid>/stat after the name: state, parent, group, session, terminal.
    std::ifstream stat("/proc/" + std::to_string(runner.pid()) + "/stat");
    const std::string fields((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream after(fields.substr(fields.rfind(')') + 2));
    std::string state;
    long parent = 0, group = 0, session = 0, tty = -1;
    after >> state >> parent >> group >> session >> tty;
    EXPECT_EQ(session, runner.pid()) << "not a session leader, so this shows nothing";
    EXPECT_EQ(tty, 0) << "the runner took the terminal behind the link";
    char target[256] = {};
    ASSERT_GT(::readlink((inst.out + "/a #001.pdf").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), terminal);
    ::close(master);
    runner.kill(SIGTERM);
    EXPECT_EQ(runner.wait(10s), 0);
    EXPECT_NE(runner.output().find("Scandor finish"), std::string::npos) << runner.output();
}
