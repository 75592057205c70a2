// The runner's whole job on real folders and real PDFs: from a file dropped
// into the source folder to the OCR program started on its TIFF.
#include "Installation.h"
#include "PdfFixtures.h"
#include "Waiting.h"

#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <linux/fs.h>
#include <regex>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Drives a real runner over real folders and checks what it did with each PDF. Each test builds
// its own Installation, changes settings by SQL before the runner starts, drops files into in/ and
// starts the runner. This helper then polls the calls noted by the fake OCR program until there
// are enough or the time is up. The removal of a source and the noting of its call can come in
// either order, so tests that check both wait for both. Arguments, folder contents and the
// runner's output are compared afterwards.
bool waitForCalls(const Installation& inst, size_t count, std::chrono::seconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // At least, not exactly: several calls may be noted between two looks 50 ms apart. A test
        // that needs an exact number has to check it itself.
        if (inst.ocrCalls().size() >= count)
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Keeps the names that end in `ending` and drops the others. The list is taken by value, so the
// caller's own stays whole.
std::vector<std::string> strip(std::vector<std::string> names, const std::string& ending) {
    std::erase_if(names, [&](const std::string& n) { return !n.ends_with(ending); });
    return names;
}

} // namespace

TEST(Pipeline, HandsTheTiffToTheOcrProgramAsSixArgumentsAndKeepsTheOriginalInTheBackup) {
    Installation inst;
    inst.sql("UPDATE Task SET PDFA1 = 1");
    std::string pdf = ScanPdf(2);
    inst.dir.write("in/a.pdf", pdf);
    // The stand-in writes nothing, so its job keeps the cache files for a retry.
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=silent"});
    ASSERT_TRUE(waitForCalls(inst, 1, 60s)) << runner->output();
    // The call and the log line reach the test by separate ways, so the line needs its own wait.
    // The order check at the end relies on it being there.
    ASSERT_TRUE(runner->waitForOutput("Speicher neue Datei " + inst.out + "/a.pdf", 10s));
    // The source goes once the start is recorded, a moment after the program runs.
    WaitUntil([&] { return !inst.dir.exists("in/a.pdf"); }, 10s);

    auto args = inst.ocrCalls()[0].arguments;
    ASSERT_EQ(args.size(), 6u);
    std::smatch m;
    // 36 characters of capital hex digits and hyphens are the length of a GUID in text form: 32
    // digits and 4 hyphens. The group captures the name without folder and ending, so the two
    // names can be compared.
    std::regex tiff("Source=" + inst.cache + "/([0-9A-F-]{36})\\.tif");
    std::regex info("Info=" + inst.cache + "/([0-9A-F-]{36})\\.DAT");
    ASSERT_TRUE(std::regex_match(args[0], m, tiff)) << args[0];
    // Copied out because the match for the info file below overwrites `m`.
    std::string tiffGuid = m[1];
    EXPECT_EQ(args[1], "Dest=" + inst.out + "/a.pdf");
    ASSERT_TRUE(std::regex_match(args[2], m, info)) << args[2];
    EXPECT_NE(m[1], tiffGuid); // two independent names
    // Follows from PDFA1 = 1, set on the task before the start.
    EXPECT_EQ(args[3], "PDFA=YES");
    EXPECT_EQ(args[4], "PID=VellmarkScandorRunner-34");
    // The process number is that of the runner itself, not of the OCR program it started.
    EXPECT_EQ(args[5], "I=" + std::to_string(runner->pid()));
    // What follows the last slash is the bare file name, looked up here relative to the
    // installation's root.
    EXPECT_TRUE(inst.dir.exists("tmp/ScandorCache/" + args[0].substr(args[0].rfind('/') + 1)));
    EXPECT_TRUE(inst.dir.exists("tmp/ScandorCache/" + args[2].substr(args[2].rfind('/') + 1)));

    EXPECT_FALSE(inst.dir.exists("in/a.pdf"));
    EXPECT_EQ(inst.dir.read("backup/a.pdf"), pdf);
    std::string log = runner->output();
    size_t add = log.find("Add File: " + inst.in + "/a.pdf");
    size_t render = log.find("Render File: " + inst.in + "/a.pdf");
    size_t save = log.find("Speicher neue Datei " + inst.out + "/a.pdf");
    // A missing "Add File" or "Render File" line fails this too, since npos is the largest size_t
    // and can't be less than what follows it. A missing last line would pass as npos, which the
    // earlier wait for it rules out.
    EXPECT_TRUE(add < render && render < save) << log;
}

// The variables are written in mixed case on purpose of the check: {source}, {DESTINATION} and
// {Filename} must all be recognised. The file name holds blanks and both kinds of quotes, which
// must not split or change an argument.
TEST(Pipeline, AConfiguredTemplateGetsItsVariablesReplacedInsideEachArgument) {
    Installation inst;
    std::string folder = inst.dir.mkdir("other ocr");
    // Blanks in both the folder and the program's name: the path has to reach the program start in
    // one piece.
    inst.installFakeOcr(folder + "/my ocr");
    inst.sql(
        QString("UPDATE config SET UseExOCR = 1, OcrAppPath = '%1/', OcrAppName = 'my ocr', "
                "OcrAppParam = '-i {source} -o {DESTINATION}{Filename} \"--title {Filename}\"'")
            .arg(QString::fromStdString(folder)));
    inst.dir.write("in/it's a \"test\".pdf", ScanPdf(1));
    auto runner = inst.start();
    ASSERT_TRUE(waitForCalls(inst, 1, 60s)) << runner->output();
    auto args = inst.ocrCalls()[0].arguments;
    // The template gives -i, the TIFF, -o, the destination and the quoted title. Were the name put
    // in before the template is split, its blanks and quotes would change this count.
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], "-i");
    EXPECT_TRUE(std::regex_match(args[1], std::regex(inst.cache + "/[0-9A-F-]{36}\\.tif")))
        << args[1];
    EXPECT_EQ(args[2], "-o");
    // {DESTINATION} and {Filename} stand side by side in the template, so the slash between folder
    // and name comes from the replacement. {Filename} includes the ending .pdf.
    EXPECT_EQ(args[3], inst.out + "/it's a \"test\".pdf");
    // The quotes in the template hold the option and the name together as one argument and are
    // themselves gone; the quotes that belong to the file name remain.
    EXPECT_EQ(args[4], "--title it's a \"test\".pdf");
}

TEST(Pipeline, HostileFileNamesArriveAsOneUnchangedArgumentAndRunNothing) {
    Installation inst;
    // Command substitution in both spellings, command separators, quotes, a line break, bytes that
    // are not valid UTF-8, and a leading hyphen that could be read as an option.
    const std::vector<std::string> names = {"blank and 'single' \"double\".pdf",
                                            "$(touch PWNED).pdf",
                                            "`touch PWNED`.pdf",
                                            "a;touch PWNED.pdf",
                                            "a & touch PWNED.pdf",
                                            "new\nline.pdf",
                                            "latin1 \xE4\xF6.pdf",
                                            "-rf --x.pdf"};
    for (const auto& n : names)
        inst.dir.write("in/" + n, ScanPdf(1));
    auto runner = inst.start();
    ASSERT_TRUE(waitForCalls(inst, names.size(), 120s)) << runner->output();
    // The source goes once the start is recorded, a moment after the program runs.
    WaitUntil([&] { return inst.list("in").empty(); }, 10s);
    // Collected first and searched by name below, so the test does not depend on the order in
    // which the files are handed on.
    std::vector<std::string> destinations;
    for (const auto& call : inst.ocrCalls()) {
        ASSERT_EQ(call.arguments.size(), 6u);
        destinations.push_back(call.arguments[1]);
    }
    for (const auto& n : names) {
        EXPECT_NE(std::find(destinations.begin(), destinations.end(), "Dest=" + inst.out + "/" + n),
                  destinations.end())
            << n;
        EXPECT_TRUE(inst.dir.exists("backup/" + n)) << n;
        // The wait above ignores its result; a source that stayed behind shows up here with its
        // name.
        EXPECT_FALSE(inst.dir.exists("in/" + n)) << n;
    }
    for (const auto& folder : {"in", "out", "backup", "."})
        for (const auto& n : inst.list(folder))
            EXPECT_EQ(n.find("PWNED"), n.rfind("PWNED")) << n; // only inside the names themselves
    EXPECT_FALSE(inst.dir.exists("PWNED"));
}

// Number 001 is taken, so the older a.pdf must become "a #002.pdf" while the file already at 001
// keeps its contents.
TEST(Pipeline, OlderOutputsAreRenamedAsideToTheNextFreeNumber) {
    Installation inst;
    inst.dir.write("out/a.pdf", "older");
    inst.dir.write("out/a #001.pdf", "oldest");
    inst.dir.write("in/a.pdf", ScanPdf(1));
    auto runner = inst.start({"SCANDOR_FAKE_OCR_MODE=silent"});
    ASSERT_TRUE(waitForCalls(inst, 1, 60s)) << runner->output();
    EXPECT_TRUE(runner->waitForOutput(
        "Die Datei " + inst.out + "/a.pdf existiert bereits und wird umbenannt", 5s));
    EXPECT_FALSE(inst.dir.exists("out/a.pdf")); // the OCR program writes it
    EXPECT_EQ(inst.dir.read("out/a #001.pdf"), "oldest");
    EXPECT_EQ(inst.dir.read("out/a #002.pdf"), "older");
}

// Two files with the same new contents meet different backups. The one for a.pdf differs and moves
// to "a #001.pdf"; the one for b.pdf is already byte-identical, so it is neither renamed nor
// announced.
TEST(Pipeline, AnOlderBackupIsRenamedAsideAndAnIdenticalOneStands) {
    Installation inst;
    std::string pdf = ScanPdf(1);
    inst.dir.write("backup/a.pdf", "an older a.pdf");
    inst.dir.write("backup/b.pdf", pdf);
    inst.dir.write("in/a.pdf", pdf);
    inst.dir.write("in/b.pdf", pdf);
    auto runner = inst.start();
    ASSERT_TRUE(waitForCalls(inst, 2, 60s)) << runner->output();
    std::string log = runner->output();
    EXPECT_NE(
        log.find("Die Backup Datei " + inst.backup + "/a.pdf existiert bereits und wird umbenannt"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("Die Backup Datei " + inst.backup + "/b.pdf"), std::string::npos) << log;
    EXPECT_EQ(inst.dir.read("backup/a #001.pdf"), "an older a.pdf");
    EXPECT_EQ(inst.dir.read("backup/a.pdf"), pdf);
    // The whole list is compared, so a needless "b #001.pdf" or a leftover temporary copy would
    // fail too. A blank sorts before a dot, which puts "a #001.pdf" first.
    EXPECT_EQ(inst.list("backup"), (std::vector<std::string>{"a #001.pdf", "a.pdf", "b.pdf"}));
}

TEST(Pipeline, DatedBackupFoldersUseTheLocalesMonthName) {
    if (!std::setlocale(LC_TIME, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Must be read while the German locale is still set, and copied, since a later setlocale may
    // overwrite the returned text. tm_mon counts from 0, so March (2) gives MON_3.
    std::string month = nl_langinfo(static_cast<nl_item>(MON_1 + tm.tm_mon));
    // The test process goes back to the C locale; the runner gets the German one through its
    // environment alone.
    std::setlocale(LC_TIME, "C");
    Installation inst;
    inst.sql("UPDATE Task SET BackupDateDir = 1");
    std::string pdf = ScanPdf(1);
    inst.dir.write("in/a.pdf", pdf);
    auto runner = inst.start({"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    ASSERT_TRUE(waitForCalls(inst, 1, 60s)) << runner->output();
    // tm_year counts from 1900: 126 gives the folder 2026, with the month's folder inside it.
    EXPECT_EQ(inst.dir.read("backup/" + std::to_string(tm.tm_year + 1900) + "/" + month + "/a.pdf"),
              pdf);
    // German date in the log lines too.
    EXPECT_TRUE(std::regex_search(runner->output(),
                                  std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d: Scandor Run)")))
        << runner->output();
}

TEST(Pipeline, APdfWithTextIsCopiedWhenTheTaskSaysSoAndTheCacheFilesAreStillWritten) {
    Installation inst;
    inst.sql("UPDATE Task SET PDFTextIgnore = 1");
    std::string pdf = TextPdf(2, 900);
    inst.dir.write("in/t.pdf", pdf);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput("Kopiere original Datei " + inst.out + "/t.pdf", 60s))
        << runner->output();
    // The source goes once the copy is recorded, a moment after the line.
    EXPECT_TRUE(WaitUntil([&] { return !inst.dir.exists("in/t.pdf"); }, 10s));
    EXPECT_EQ(inst.dir.read("out/t.pdf"), pdf);
    EXPECT_EQ(inst.dir.read("backup/t.pdf"), pdf);
    EXPECT_TRUE(inst.ocrCalls().empty());
    // One TIFF and one info file show that the document was rendered before it was copied,
    // although no OCR program ran.
    EXPECT_EQ(strip(inst.list("tmp/ScandorCache"), ".tif").size(), 1u);
    EXPECT_EQ(strip(inst.list("tmp/ScandorCache"), ".DAT").size(), 1u);
    EXPECT_EQ(runner->output().find("Speicher neue Datei"), std::string::npos);
}

// The pause is measured between the start times noted by the fake program: with 2 s set, 1900 ms
// leaves 100 ms for inexact timing.
TEST(Pipeline, PausesWaitFoNextFileSecondsAfterEachFileHandedOn) {
    Installation inst;
    inst.sql("UPDATE config SET WaitFoNextFile = 2");
    for (const char* n : {"a.pdf", "b.pdf", "c.pdf"})
        inst.dir.write(std::string("in/") + n, ScanPdf(1));
    // In name order it falls between b.pdf and c.pdf, so a pause wrongly made after it would
    // lengthen the gap between the second and third call.
    inst.dir.write("in/broken.pdf", "not a pdf"); // fails: no pause after it
    auto runner = inst.start();
    ASSERT_TRUE(waitForCalls(inst, 3, 60s)) << runner->output();
    auto calls = inst.ocrCalls();
    EXPECT_GE(calls[1].startedMs - calls[0].startedMs, 1900);
    EXPECT_GE(calls[2].startedMs - calls[1].startedMs, 1900);
    // Two pauses would take at least about 4 s, so a gap under 3.9 s leaves room for only one.
    EXPECT_LT(calls[2].startedMs - calls[1].startedMs, 3900) << "no pause after the broken file";
}

// An older file at the destination name is renamed aside, whatever it is:
// write-protected, or a link (to a FIFO, a device, anything), which is never
// followed or opened. Only a file that a program is writing is waited for,
// pass by pass, while the other files go on.
TEST(Pipeline, AnOlderDestinationIsRenamedAsideUnopenedAndOnlyAWriterIsWaitedFor) {
    Installation inst;
    inst.dir.write("out/protected.pdf", "held");
    inst.dir.chmod("out/protected.pdf", 0444);
    // Opening a FIFO blocks until its other end is opened, so a runner that followed the link
    // could hang here instead of renaming it.
    const std::string fifo = inst.dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), (inst.out + "/linked.pdf").c_str()), 0);
    inst.dir.write("out/written.pdf", "being written");
    // Held open for writing until the close further down; this descriptor is what makes the runner
    // regard the file as in use.
    const int writer = ::open((inst.out + "/written.pdf").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    for (const char* name : {"linked.pdf", "protected.pdf", "written.pdf"})
        inst.dir.write(std::string("in/") + name, ScanPdf(1));
    auto runner = inst.start();
    // Two of the three: linked.pdf and protected.pdf go on, while written.pdf waits for its
    // writer.
    ASSERT_TRUE(waitForCalls(inst, 2, 30s)) << runner->output();
    ASSERT_TRUE(runner->waitForOutput("File is in use, wait for file... Sec 1/300", 30s))
        << runner->output();
    // Two more files, each in a pass of its own, while the wait goes on:
    // it is said once when it begins, not in every pass.
    for (const char* name : {"x1.pdf", "x2.pdf"}) {
        inst.dir.write(std::string("in/") + name, ScanPdf(1));
        ASSERT_TRUE(WaitUntil([&] { return !inst.dir.exists(std::string("in/") + name); }, 30s))
            << runner->output();
    }
    EXPECT_EQ(CountOf(runner->output(), "File is in use"), 1u) << runner->output();
    EXPECT_EQ(inst.dir.read("out/protected #001.pdf"), "held");
    char target[256] = {};
    // readlink adds no terminating zero. The zeroed buffer and the byte held back keep the text
    // terminated. That it succeeds also shows that the link itself was moved, not a copy of its
    // target.
    ASSERT_GT(::readlink((inst.out + "/linked #001.pdf").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), fifo);
    EXPECT_TRUE(inst.dir.exists("in/written.pdf")) << "taken while its destination was written";
    // A source goes once its program is started, a moment before the
    // program notes its call.
    ASSERT_TRUE(waitForCalls(inst, 4, 30s)) << runner->output();
    // linked, protected, x1 and x2. A fifth call would mean that written.pdf was handed on while
    // its destination was still open.
    EXPECT_EQ(inst.ocrCalls().size(), 4u);

    ::close(writer);
    // With the writer gone, the fifth call can only be for written.pdf.
    ASSERT_TRUE(waitForCalls(inst, 5, 30s)) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(inst.dir.read("out/written #001.pdf"), "being written");
    // The older entries are the ones renamed to #001: protected, linked and written. The FIFO lies
    // outside this folder and does not count.
    EXPECT_EQ(inst.list("out").size(), 8u) << "five outputs beside three older entries";
    EXPECT_EQ(CountOf(runner->output(), "File is in use"), 1u) << runner->output();
    EXPECT_EQ(CountOf(runner->output(), "File no longer in use after "), 1u) << runner->output();
}

// An older destination file that cannot be renamed aside (immutable)
// refuses it in every pass: said once for the file, and once more when it
// gives way.
TEST(Pipeline, AnOlderDestinationThatCannotBeRenamedAsideIsSaidOnce) {
    Installation inst;
    inst.dir.write("out/a.pdf", "older");
    // Opened for reading only: that is enough to change the flags, and the file has no writer that
    // would make the runner wait for another reason.
    const int older = ::open((inst.out + "/a.pdf").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(older, 0);
    int flags = 0;
    const auto setImmutable = [&](bool on) {
        // Switches the one bit and keeps the other flags as they were read from the file.
        const int set = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        return ::ioctl(older, FS_IOC_SETFLAGS, &set) == 0;
    };
    // The order matters: the first call fills `flags`, from which setImmutable builds the new
    // value.
    if (::ioctl(older, FS_IOC_GETFLAGS, &flags) != 0 || !setImmutable(true)) {
        ::close(older);
        GTEST_SKIP() << "no immutable files here (needs root and a file system that has them)";
    }
    inst.dir.write("in/a.pdf", ScanPdf(1));
    auto runner = inst.start();
    // Passes go by: each file dropped meanwhile is delivered in one.
    for (const char* name : {"x1.pdf", "x2.pdf"}) {
        inst.dir.write(std::string("in/") + name, ScanPdf(1));
        ASSERT_TRUE(WaitUntil([&] { return !inst.dir.exists(std::string("in/") + name); }, 30s))
            << runner->output();
    }
    const std::string line =
        "Die Datei " + inst.out + "/a.pdf existiert bereits und wird umbenannt";
    EXPECT_EQ(CountOf(runner->output(), "Older file could not be renamed aside"), 1u)
        << runner->output();
    EXPECT_EQ(CountOf(runner->output(), line), 1u) << runner->output();
    EXPECT_TRUE(inst.dir.exists("in/a.pdf"));
    // An immutable file can be neither renamed nor deleted, so the runner can move it only once
    // the flag is off.
    ASSERT_TRUE(setImmutable(false));
    ::close(older);
    ASSERT_TRUE(WaitUntil([&] { return !inst.dir.exists("in/a.pdf"); }, 30s)) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(inst.dir.read("out/a #001.pdf"), "older");
    // Once for the refused attempt and once for the one that succeeds. The failure line stays at
    // one, since nothing failed again.
    EXPECT_EQ(CountOf(runner->output(), line), 2u) << runner->output();
    EXPECT_EQ(CountOf(runner->output(), "Older file could not be renamed aside"), 1u);
}

TEST(Pipeline, PdfsThatFailToRenderStayInPlaceWithTheConvertersMessage) {
    Installation inst;
    std::string good = ScanPdf(1);
    struct Case {
        std::string name, contents, message;
    } cases[] = {
        {"a-empty.pdf", "", ""},
        {"b-not-a-pdf.pdf", "Hello, I am plain text.\n", ""},
        {"c-truncated.pdf", good.substr(0, good.size() / 3), ""},
    };
    for (const auto& c : cases)
        inst.dir.write("in/" + c.name, c.contents);
    // Last in name order, so its OCR call shows that the runner got past the failing files and
    // that their log lines can be read.
    inst.dir.write("in/z-good.pdf", good);
    // An encrypted copy, made by qpdf when it is installed.
    std::string plain = inst.dir.write("plain.pdf", good);
    std::string locked = inst.dir.path("in/d-encrypted.pdf");
    // True only if qpdf ran and succeeded. It has to finish before the runner starts, so that the
    // file is there whole from the first pass.
    bool haveQpdf = std::system(("qpdf --encrypt user owner 256 -- '" + plain + "' '" + locked +
                                 "' 2>/dev/null")
                                    .c_str()) == 0;
    auto runner = inst.start();
    ASSERT_TRUE(waitForCalls(inst, 1, 60s)) << runner->output();
    EXPECT_EQ(inst.ocrCalls()[0].arguments[1], "Dest=" + inst.out + "/z-good.pdf");
    for (const auto& c : cases) {
        EXPECT_EQ(inst.dir.read("in/" + c.name), c.contents) << c.name;
        // The backup is made before rendering, so even a file that fails has its copy there while
        // the original stays in the source.
        EXPECT_EQ(inst.dir.read("backup/" + c.name), c.contents) << c.name;
    }
    std::string log = runner->output();
    for (const auto& c : cases) {
        size_t render = log.find("Render File: " + inst.in + "/" + c.name);
        ASSERT_NE(render, std::string::npos) << c.name;
        // The next line is the converter's message, not a hand-off.
        size_t next = log.find('\n', render) + 1;
        std::string line = log.substr(next, log.find('\n', next) - next);
        EXPECT_EQ(line.find("Speicher neue Datei"), std::string::npos) << c.name << ": " << line;
        EXPECT_EQ(line.find("Render File"), std::string::npos) << c.name << ": " << line;
    }
    if (haveQpdf) {
        EXPECT_NE(log.find("File is encrypted!"), std::string::npos) << log;
        EXPECT_TRUE(inst.dir.exists("in/d-encrypted.pdf"));
    } else {
        // Fails the test rather than skipping it, but only after the other cases have been
        // checked.
        ADD_FAILURE() << "qpdf is not installed: the encrypted case was not run";
    }
}

// A file that cannot be rendered costs one rendering, not one a pass and not
// one a restart: it stays in the source as it is, --status names it, and new
// contents under the same name are taken at once.
TEST(Pipeline, AFileThatCannotBeRenderedIsNotRenderedAgainUntilItChanges) {
    Installation inst;
    // Only the first 200 bytes, so the PDF breaks off early.
    const std::string broken = ScanPdf(1).substr(0, 200);
    inst.dir.write("in/broken.pdf", broken);
    const std::string line = "Render File: " + inst.in + "/broken.pdf";
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput(line, 30s)) << runner->output();
    std::this_thread::sleep_for(2500ms); // more passes
    // The first runner is ended before the second starts, so what the second knows about the file
    // must have outlived the process.
    runner->kill(SIGTERM);
    runner->wait(10s);
    auto again = inst.start(); // a restart remembers it too
    ASSERT_TRUE(again->waitForOutput("Scandor Run", 30s));
    std::this_thread::sleep_for(1500ms);
    // Both outputs are counted together: one rendering in the first run and none in the second.
    EXPECT_EQ(CountOf(runner->output() + again->output(), line), 1u)
        << runner->output() << again->output();
    EXPECT_EQ(inst.dir.read("in/broken.pdf"), broken);
    // The passes and the restart added no numbered copies beside the one backup.
    EXPECT_EQ(inst.list("backup"), std::vector<std::string>{"broken.pdf"});

    ChildProcess status(inst.runner, {"--status"}, {"LC_ALL=C", "TMPDIR=" + inst.tmp});
    // An unreadable file makes --status return 1, not 0.
    EXPECT_EQ(status.wait(30s), 1) << status.output();
    EXPECT_NE(status.output().find("1 unreadable\n  unreadable: " + inst.in + "/broken.pdf: "),
              std::string::npos)
        << status.output();

    // Written again, now whole: taken at the next pass.
    inst.dir.write("in/broken.pdf", ScanPdf(1));
    ASSERT_TRUE(waitForCalls(inst, 1, 30s)) << again->output();
    again->kill(SIGTERM);
    again->wait(10s);
    // This runner had not rendered the file before, so the one line belongs to the new contents.
    EXPECT_EQ(CountOf(again->output(), line), 1u) << again->output();
}
