// Source folders are shares that anybody may write to. Whatever is put
// there, the runner reads nothing outside the folder, never blocks, and
// deletes only what it holds a byte-identical backup of.
#include "Installation.h"
#include "PdfFixtures.h"
#include "SlowPdf.h"
#include "Waiting.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Leaves a socket entry in the file system by binding a Unix stream socket to `path`; nothing
// listens on it, since only the kind of entry matters. The caller owns the returned descriptor and
// closes it. Closing does not remove the entry.
int makeSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy() writes no terminator. At most size - 1 bytes go in, so the last byte of the zeroed
    // struct still ends the string.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    return fd;
}

} // namespace

// Four entries that are not regular files lie beside one real PDF. The single OCR call shows that
// a pass got as far as the real file; the log, the backup folder and the link targets then show
// what became of the others.
TEST(HostileSource, LinksAndSpecialFilesAreReportedOnceAndNeverRead) {
    Installation inst;
    const std::string secret = ScanPdf(1);
    inst.dir.write("private/secret.pdf", secret);
    inst.dir.chmod("private/secret.pdf", 0600);
    inst.dir.write("private/notes.txt", "not for everybody");
    inst.dir.chmod("private/notes.txt", 0600);
    struct Entry {
        std::string name, kind;
    } entries[] = {
        {"a-link-to-secret.pdf", "symbolic link"},
        {"b-link-to-text.pdf", "symbolic link"},
        {"c-fifo.pdf", "FIFO"},
        {"d-socket.pdf", "socket"},
    };
    ASSERT_EQ(::symlink(inst.dir.path("private/secret.pdf").c_str(),
                        (inst.in + "/" + entries[0].name).c_str()),
              0);
    ASSERT_EQ(::symlink(inst.dir.path("private/notes.txt").c_str(),
                        (inst.in + "/" + entries[1].name).c_str()),
              0);
    // Nobody ever opens the writing end, and a plain blocking open for reading waits for a writer.
    // A runner that opened this entry so would hang, and the wait for the OCR call would time out.
    ASSERT_EQ(::mkfifo((inst.in + "/" + entries[2].name).c_str(), 0666), 0);
    int socketFd = makeSocket(inst.in + "/" + entries[3].name);
    const std::string real = ScanPdf(1);
    inst.dir.write("in/z-real.pdf", real);

    auto runner = inst.start();
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 60s)) << runner->output();
    // Let a few more passes go by: each special entry is reported once only.
    std::this_thread::sleep_for(2500ms);
    runner->kill(SIGTERM);
    runner->wait(10s);
    ::close(socketFd);
    const std::string output = runner->output();
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(CountOf(output, "Not a regular file, never read: " + inst.in + "/" + e.name +
                                      " (" + e.kind + ")"),
                  1u)
            << output;
        EXPECT_TRUE(inst.dir.exists("in/" + e.name) || e.kind == "socket");
    }
    // Backups are made of what is read, so a link that was followed would show up here under its
    // own name, with the private contents.
    EXPECT_EQ(inst.list("backup"), std::vector<std::string>{"z-real.pdf"});
    EXPECT_EQ(inst.dir.read("backup/z-real.pdf"), real);
    EXPECT_EQ(inst.dir.read("private/secret.pdf"), secret);
    EXPECT_EQ(inst.ocrCalls()[0].arguments[1], "Dest=" + inst.out + "/z-real.pdf");
}

// The entry is a regular file when the runner starts and a FIFO by the time its turn comes, so a
// check made only while listing the folder is not enough. The order a, b, c matters: the first OCR
// call has to be a.pdf's, with b.pdf still to come.
TEST(HostileSource, AFifoSwappedInAfterTheScanDoesNotBlockTheNextFile) {
    Installation inst;
    // The pause after each file is the window in which the next name changes.
    inst.sql("UPDATE config SET WaitFoNextFile = 2");
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        inst.dir.write(std::string("in/") + name, ScanPdf(1));
    auto runner = inst.start();
    // Polls every 5 ms so that most of the pause is left for the swap.
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 60s, 5ms))
        << runner->output();
    // mkfifo fails on a name that exists, so the regular file has to go first.
    ASSERT_EQ(::unlink((inst.in + "/b.pdf").c_str()), 0);
    ASSERT_EQ(::mkfifo((inst.in + "/b.pdf").c_str(), 0666), 0);
    const auto swapped = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 2; }, 20s)) << runner->output();
    // The 20 s above only catch a runner that hangs for good; this tighter limit also catches one
    // that is held up by the FIFO for a while and then goes on.
    EXPECT_LT(std::chrono::steady_clock::now() - swapped, 8s);
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(inst.ocrCalls()[1].arguments[1], "Dest=" + inst.out + "/c.pdf");
    EXPECT_NE(runner->output().find("Not a regular file, never read: " + inst.in + "/b.pdf (FIFO)"),
              std::string::npos)
        << runner->output();
}

TEST(HostileSource, ASparseFileIsBackedUpWithItsHoles) {
    Installation inst;
    const std::string path = inst.in + "/sparse.pdf";
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "%PDF-1.4\n", 9), 9);
        // Extends the file to 1 GiB without writing data: 9 bytes are real, the rest is a hole
        // that reads as zeros.
        ASSERT_EQ(::ftruncate(fd, 1LL << 30), 0);
        ::close(fd);
    }
    auto runner = inst.start();
    // Not a PDF that can be rendered: it stays, its backup is made once.
    ASSERT_TRUE(runner->waitForOutput("Render File: " + path, 60s)) << runner->output();
    // The second "Add File" proves that a later pass has met the same file again. Without it, the
    // check for a single backup below would say nothing about repeated passes.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(runner->output(), "Add File: " + path) >= 2; }, 60s))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    struct stat st {};
    ASSERT_EQ(::stat((inst.backup + "/sparse.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1LL << 30);
    // st_blocks counts units of 512 bytes. A filled copy would need 2,097,152 of them for 1 GiB;
    // the limit of 16 MiB allows 32,768, which leaves room for the file system's own overhead.
    EXPECT_LT(st.st_blocks * 512LL, 16LL << 20) << "the holes were filled";
    EXPECT_EQ(inst.list("backup"), std::vector<std::string>{"sparse.pdf"});
    EXPECT_TRUE(inst.dir.exists("in/sparse.pdf"));
}

TEST(HostileSource, AFileReplacedWhileItIsProcessedIsKeptAndNothingIsLost) {
    Installation inst;
    // Seconds of rendering on any machine, however loaded: time to change it meanwhile.
    const std::string first = NestedFormPdf(4, 4, 5);
    const std::string second = ScanPdf(1);
    inst.dir.write("in/a.pdf", first);
    auto runner = inst.start();
    // The backup appears before the slow rendering is over, so its first sight, polled every 2 ms,
    // marks the moment to replace the source.
    ASSERT_TRUE(WaitUntil([&] { return inst.dir.exists("backup/a.pdf"); }, 60s, 2ms))
        << runner->output();
    // Written outside in/ and then renamed over the old name. The rename is atomic, so the runner
    // sees either the old file or the whole new one, never a half-written file.
    inst.dir.write("newer.pdf", second);
    ASSERT_EQ(::rename(inst.dir.path("newer.pdf").c_str(), (inst.in + "/a.pdf").c_str()), 0);
    ASSERT_TRUE(runner->waitForOutput(
        "File changed while it was processed, kept for next run: " + inst.in + "/a.pdf", 60s))
        << runner->output();
    // The next pass takes the newer file; the first one's backup is kept aside.
    ASSERT_TRUE(
        WaitUntil([&] { return inst.ocrCalls().size() == 2 && !inst.dir.exists("in/a.pdf"); }, 60s))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    // The newer file holds the plain name and the older backup the numbered one; both must be
    // byte-identical to what lay in the source.
    EXPECT_EQ(inst.dir.read("backup/a #001.pdf"), first);
    EXPECT_EQ(inst.dir.read("backup/a.pdf"), second);
}

TEST(HostileSource, AFileHeldOpenForWritingWaitsUntilItIsClosed) {
    Installation inst;
    const std::string pdf = ScanPdf(1);
    inst.dir.write("in/a.pdf", pdf);
    // Without O_TRUNC the contents stay as they are: the open descriptor alone makes the file
    // count as being written. O_CLOEXEC keeps the runner, started afterwards, from inheriting it;
    // an inherited copy would hold the file open after the close below.
    int writer = ::open((inst.in + "/a.pdf").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    auto runner = inst.start();
    ASSERT_TRUE(runner->waitForOutput(
        "File is still being written, wait for next run " + inst.in + "/a.pdf", 30s))
        << runner->output();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(CountOf(runner->output(), "File is still being written"), 1u) << runner->output();
    EXPECT_TRUE(inst.ocrCalls().empty());
    EXPECT_TRUE(inst.list("backup").empty());
    EXPECT_EQ(inst.dir.read("in/a.pdf"), pdf);
    ::close(writer);
    ASSERT_TRUE(WaitUntil([&] { return inst.ocrCalls().size() == 1; }, 30s)) << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    EXPECT_EQ(inst.dir.read("backup/a.pdf"), pdf);
    EXPECT_FALSE(inst.dir.exists("in/a.pdf"));
}

TEST(HostileSource, BackupAndCopiedOriginalGetNoMoreRightsThanTheOriginal) {
    Installation inst;
    inst.sql("UPDATE Task SET PDFTextIgnore = 1");
    inst.dir.write("in/text.pdf", TextPdf(1, 800));
    inst.dir.chmod("in/text.pdf", 0600);
    auto runner = inst.start();
    // Waits for the source to disappear as well, so that the modes are read when the runner is
    // done with the file and not in the middle of its work.
    ASSERT_TRUE(WaitUntil(
        [&] { return inst.dir.exists("out/text.pdf") && !inst.dir.exists("in/text.pdf"); }, 60s))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    for (const char* copy : {"backup/text.pdf", "out/text.pdf"}) {
        struct stat st {};
        ASSERT_EQ(::stat(inst.dir.path(copy).c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << copy;
    }
}

TEST(HostileSource, TheSearchablePdfGetsNoMoreRightsThanTheOriginal) {
    Installation inst;
    // Replaces the fake OCR program, which is why an existing file must be overwritten. The fake's
    // call records are then no use, and the test waits for files in out/ instead.
    std::filesystem::copy_file(ProgramDir() + "/Glyphon64", inst.dir.root() + "/Glyphon64",
                               std::filesystem::copy_options::overwrite_existing);
    // Two different modes, because one fixed mode for all results would satisfy either original
    // alone.
    const std::pair<const char*, unsigned> originals[] = {{"private.pdf", 0600},
                                                          {"shared.pdf", 0644}};
    for (const auto& [name, mode] : originals) {
        inst.dir.write(std::string("in/") + name, ScanPdf(1));
        inst.dir.chmod(std::string("in/") + name, mode);
    }
    auto runner = inst.start();
    ASSERT_TRUE(WaitUntil(
        [&] { return inst.dir.exists("out/private.pdf") && inst.dir.exists("out/shared.pdf"); },
        120s, 100ms))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    for (const auto& [name, mode] : originals) {
        struct stat st {};
        ASSERT_EQ(::stat((inst.out + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << name;
    }
}

TEST(HostileSource, ANameOf240BytesComesOutThroughTheRealOcrProgram) {
    Installation inst;
    std::filesystem::copy_file(ProgramDir() + "/Glyphon64", inst.dir.root() + "/Glyphon64",
                               std::filesystem::copy_options::overwrite_existing);
    // 236 + 4 = 240 bytes. With the usual limit of 255 bytes for a name, only 15 are left, so a
    // working name made by adding a longer suffix could not be created.
    const std::string name = std::string(236, 'n') + ".pdf";
    inst.dir.write("in/" + name, ScanPdf(1));
    auto runner = inst.start();
    ASSERT_TRUE(WaitUntil([&] { return inst.dir.exists("out/" + name); }, 120s, 100ms))
        << runner->output();
    runner->kill(SIGTERM);
    runner->wait(10s);
    // The recognised PDF differs from the scan, so only its header is checked.
    EXPECT_EQ(inst.dir.read("out/" + name).substr(0, 5), "%PDF-");
    EXPECT_TRUE(inst.dir.exists("backup/" + name));
}
