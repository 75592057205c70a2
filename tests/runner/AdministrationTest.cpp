// An installation as an administrator sets it up: the programs with Data/
// beside them, run as a service user without a home folder, on the tests'
// PostgreSQL server; what every program says and ends with when the
// database cannot be used; read-only commands without write access; and the
// rights of what the service writes into a share with a default ACL.
#include "ChildProcess.h"
#include "PostgresServer.h"
#include "RunnerFixture.h"
#include "TempFolder.h"
#include "TestDatabase.h"

#include "platform/DurableFile.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/SharedFolderRights.h"
#include "shared/data/DatabaseUrl.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// A system user without a home folder, as the package makes `scandor`;
// made when missing (root only). Nothing when it cannot be had.
std::optional<Account> SystemUser(const std::string& name, const std::string& group = {}) {
    if (!::getpwnam(name.c_str())) {
        if (::geteuid() != 0)
            return std::nullopt;
        const std::string command = "useradd --system --no-create-home --home-dir /nonexistent "
                                    "--shell /usr/sbin/nologin " +
                                    (group.empty() ? std::string() : "--groups " + group + " ") +
                                    name + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return std::nullopt;
    }
    const passwd* user = ::getpwnam(name.c_str());
    if (!user)
        return std::nullopt;
    return Account{name, user->pw_uid, user->pw_gid};
}

std::optional<gid_t> SystemGroup(const std::string& name) {
    if (!::getgrnam(name.c_str()) &&
        (::geteuid() != 0 ||
         std::system(("groupadd --system " + name + " >/dev/null 2>&1").c_str()) != 0))
        return std::nullopt;
    const group* g = ::getgrnam(name.c_str());
    return g ? std::optional<gid_t>(g->gr_gid) : std::nullopt;
}

// What the service's programs see: no home folder and no password of the
// environment, only the installation's own files.
const std::vector<std::string> ServiceEnvironment = {"HOME",          "PGPASSFILE", "PGPASSWORD",
                                                     "PGSERVICEFILE", "LC_ALL=C",   "LANG=C"};

struct Outcome {
    int code = -1;
    std::string out;
};

// Runs `program` as `account` (as the test's own user without one).
Outcome RunAs(const std::optional<Account>& account, const std::string& program,
              const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = ServiceEnvironment) {
    std::vector<std::string> words = arguments;
    std::string executable = program;
    if (account) {
        words = {"--reuid=" + std::to_string(account->uid),
                 "--regid=" + std::to_string(account->gid), "--init-groups", "--", program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        executable = "/usr/bin/setpriv";
    }
    ChildProcess child(executable, words, environment);
    Outcome run;
    run.code = child.wait(60s);
    run.out = child.output();
    return run;
}

// The programs in one folder with Data/ beside them, as the package lays
// them out, owned by `owner` when given.
struct InstalledPrograms {
    explicit InstalledPrograms(const std::optional<Account>& owner) {
        fs::permissions(dir.root(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        for (const char* program : {"ScandorRun", "ScandorSetup"})
            fs::copy_file(ProgramDir() + "/" + program, dir.path(program));
        fs::copy_file(ProgramDir() + "/fake_ocr", dir.path("Glyphon64"));
        dir.mkdir("Data");
        for (const char* folder : {"in", "out", "backup", "cache"})
            dir.mkdir(folder);
        if (owner)
            for (const auto& entry : fs::recursive_directory_iterator(dir.root()))
                if (::chown(entry.path().c_str(), owner->uid, owner->gid) != 0)
                    ADD_FAILURE() << "cannot give " << entry.path() << " away";
    }
    std::string program(const char* name) const { return dir.path(name); }
    TempFolder dir;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// The README's PostgreSQL set-up followed literally: ScandorSetup --database
// as the service user keeps the password in the installation's password
// file, and every program of the installation finds the server with it, with
// no home folder and no PGPASSFILE of a drop-in.
TEST(ServiceUserWithoutHome, EveryProgramReachesTheServerThroughThePasswordFileOfTheInstallation) {
    const QString url = RunningPostgresServer().createDatabase();
    const std::string password = RunningPostgresServer().password().toStdString();
    const std::optional<Account> service =
        ::geteuid() == 0 ? SystemUser("scandor-test-svc") : std::nullopt;
    if (::geteuid() == 0) {
        ASSERT_TRUE(service) << "no service user could be made";
    }
    InstalledPrograms inst(service);
    const std::string setup = inst.program("ScandorSetup");

    Outcome run =
        RunAs(service, setup, {"--dir", inst.dir.root(), "--database", url.toStdString()});
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out.find(password), std::string::npos) << run.out;
    const std::string ini = ReadFile(inst.dir.path("Data/scandor.ini"));
    EXPECT_EQ(ini.find(password), std::string::npos) << ini;
    struct stat pgpass {};
    ASSERT_EQ(::stat(inst.dir.path("Data/scandor.pgpass").c_str(), &pgpass), 0);
    EXPECT_EQ(pgpass.st_mode & 07777, 0600u);
    if (service) {
        EXPECT_EQ(pgpass.st_uid, service->uid);
    }

    run = RunAs(service, setup,
                {"--dir", inst.dir.root(), "task", "add", inst.dir.path("in"), inst.dir.path("out"),
                 inst.dir.path("backup")});
    EXPECT_EQ(run.code, 0) << run.out;
    run = RunAs(service, setup, {"--dir", inst.dir.root(), "task", "list"});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find(inst.dir.path("in")), std::string::npos) << run.out;
    run = RunAs(service, setup, {"--dir", inst.dir.root(), "settings", "set", "WaitForNextRun=1"});
    EXPECT_EQ(run.code, 0) << run.out;

    // The runner itself, as the unit starts it, until it is asked to stop.
    {
        std::vector<std::string> words;
        std::string executable = inst.program("ScandorRun");
        if (service)
            words = {"--reuid=" + std::to_string(service->uid),
                     "--regid=" + std::to_string(service->gid), "--init-groups", "--", executable};
        std::vector<std::string> environment = ServiceEnvironment;
        environment.push_back("TMPDIR=" + inst.dir.path("cache"));
        ChildProcess runner(service ? "/usr/bin/setpriv" : executable, words, environment);
        ASSERT_TRUE(runner.waitForOutput("Scandor Run", 30s)) << runner.output();
        run = RunAs(service, inst.program("ScandorRun"), {"--status"});
        EXPECT_EQ(run.out.find("Database:"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Runner: "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\nStatus: "), std::string::npos) << run.out;
        run = RunAs(service, inst.program("ScandorRun"), {"--status", "--prometheus"});
        EXPECT_NE(run.out.find("\nscandor_status_up 1\n"), std::string::npos) << run.out;
        runner.kill(SIGTERM);
        EXPECT_EQ(runner.wait(30s), 0) << runner.output();
        EXPECT_EQ(runner.output().find("no password supplied"), std::string::npos)
            << runner.output();
    }

    // The status timer's script, as its unit runs it (root, turning to the
    // owner of Data/), writes a server that is up.
    if (service) {
        const std::string script = inst.dir.path("scandor-status-textfile");
        fs::copy_file(std::string(SCANDOR_SCRIPTS_DIR) + "/scandor-status-textfile", script);
        TempFolder textfiles;
        run = RunAs(std::nullopt, "/bin/sh", {script, textfiles.root()});
        EXPECT_EQ(run.code, 0) << run.out;
        const std::string prom = ReadFile(textfiles.path("scandor.prom"));
        EXPECT_NE(prom.find("\nscandor_status_up 1\n"), std::string::npos) << prom;
    }

    // Set up by root for the service, the files go to the Data folder's
    // owner, and a further machine joins with the password typed nowhere
    // but in PGPASSWORD.
    if (service) {
        InstalledPrograms second(service);
        std::vector<std::string> environment = ServiceEnvironment;
        environment.push_back("PGPASSWORD=" + password);
        run =
            RunAs(std::nullopt, second.program("ScandorSetup"),
                  {"--dir", second.dir.root(), "--database", UrlWithoutPassword(url).toStdString()},
                  environment);
        ASSERT_EQ(run.code, 0) << run.out;
        EXPECT_NE(run.out.find("nothing changed"), std::string::npos) << run.out;
        for (const char* file : {"Data/scandor.ini", "Data/scandor.pgpass"}) {
            struct stat st {};
            ASSERT_EQ(::stat(second.dir.path(file).c_str(), &st), 0) << file;
            EXPECT_EQ(st.st_uid, service->uid) << file;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
        }
        run = RunAs(service, second.program("ScandorSetup"),
                    {"--dir", second.dir.root(), "task", "list"});
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_NE(run.out.find(inst.dir.path("in")), std::string::npos) << run.out;
    }
}

// A URL that the ini would not give back as it was typed is refused, and
// nothing is written.
TEST(ServiceUserWithoutHome, SetUpRefusesAUrlItCouldNotReadBack) {
    TempFolder dir;
    for (const std::string url : {" postgresql://h/d", "\"postgresql://h/d\"", "mysql://h/d"}) {
        SCOPED_TRACE(url);
        const Outcome run = RunAs(std::nullopt, ProgramDir() + "/ScandorSetup",
                                  {"--dir", dir.root(), "--database", url});
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_FALSE(dir.exists("Data/scandor.ini"));
        EXPECT_FALSE(dir.exists("Data/scandor.pgpass"));
    }
}

// A database that cannot be used ends the runner with 1 (a service manager
// sees it failed), and the status says it once, in every format, with 1.
TEST(DatabaseThatCannotBeUsed, EndsEveryProgramWithOneAndSaysTheCauseOnce) {
    struct Case {
        const char* name;
        std::function<void(const TempFolder&)> prepare;
        const char* cause;
    };
    const Case cases[] = {
        {"no Data folder", [](const TempFolder&) {}, "Datenbankverzeichnis"},
        {"no database file", [](const TempFolder& d) { d.mkdir("Data"); }, "Datenbankdatei"},
        {"a garbage file",
         [](const TempFolder& d) {
             d.write("Data/scandor.db", "this is no database, but forty and more bytes long");
         },
         "file is not a database"},
        {"an ini without a server",
         [](const TempFolder& d) {
             CreateTestDatabase(d.root());
             d.write("Data/scandor.ini", "[database]\nurl=mysql://h/d\n");
         },
         "scandor.ini, line 2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string runner = InstallRunner(dir.root());
        c.prepare(dir);
        const bool hadFile = dir.exists("Data/scandor.db");

        Outcome run = RunAs(std::nullopt, runner, {});
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_NE(run.out.find(c.cause), std::string::npos) << run.out;

        run = RunAs(std::nullopt, runner, {"--status"});
        EXPECT_EQ(run.code, 1) << run.out;
        const std::size_t cause = run.out.find(c.cause);
        ASSERT_NE(cause, std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(c.cause, cause + 1), std::string::npos) << run.out;
        EXPECT_EQ(run.out.rfind("Database: ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("\nStatus: ATTENTION\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Operation abgebrochen"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("! "), std::string::npos) << run.out;

        run = RunAs(std::nullopt, runner, {"--status", "--json"});
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_NE(run.out.find("\"error\""), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("Operation abgebrochen"), std::string::npos) << run.out;
        run = RunAs(std::nullopt, runner, {"--status", "--prometheus"});
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_NE(run.out.find("\nscandor_status_up 0\n"), std::string::npos) << run.out;

        // Nothing of it made a database file.
        EXPECT_EQ(dir.exists("Data/scandor.db"), hadFile);
    }
}

// Listing and the status only read: a user who may read the database but
// not write it (here while the runner holds it open, as it does) gets them,
// and a listing of a missing database makes no file.
TEST(ReadOnlyCommands, WorkWithoutWriteAccessAndMakeNoFile) {
    const std::optional<Account> reader =
        ::geteuid() == 0 ? SystemUser("scandor-test-svc") : std::nullopt;
    if (!reader)
        GTEST_SKIP() << "needs root to read as another user";
    InstalledPrograms inst(std::nullopt);
    CreateTestDatabase(inst.dir.root());
    ExecSql(inst.dir.root(), "INSERT INTO \"Task\" (\"Aktiv\", \"Source\") VALUES (TRUE, '/x')");
    fs::permissions(inst.dir.path("Data"), fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
    const auto before = fs::last_write_time(inst.dir.path("Data/scandor.db"));
    {
        // The runner's connection: it keeps the journal's files there.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ReadOnlyRunner");
        db.setDatabaseName(QString::fromStdString(inst.dir.path("Data/scandor.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("SELECT count(*) FROM \"Task\"");
        for (const auto& entry : fs::directory_iterator(inst.dir.path("Data")))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write |
                                              fs::perms::group_read | fs::perms::others_read);
        const std::string setup = inst.program("ScandorSetup");
        Outcome run = RunAs(reader, setup, {"--dir", inst.dir.root(), "task", "list"});
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_NE(run.out.find("/x"), std::string::npos) << run.out;
        run = RunAs(reader, setup, {"--dir", inst.dir.root(), "settings", "show"});
        EXPECT_EQ(run.code, 0) << run.out;
        EXPECT_NE(run.out.find("WaitForNextRun="), std::string::npos) << run.out;
        run = RunAs(reader, inst.program("ScandorRun"), {"--status"});
        EXPECT_EQ(run.out.find("Database:"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Task 1"), std::string::npos) << run.out;
        // A change is still refused without write access.
        run = RunAs(reader, setup, {"--dir", inst.dir.root(), "task", "disable", "1"});
        EXPECT_EQ(run.code, 1) << run.out;
        db.close();
    }
    QSqlDatabase::removeDatabase("ReadOnlyRunner");
    EXPECT_EQ(fs::last_write_time(inst.dir.path("Data/scandor.db")), before);

    TempFolder empty;
    empty.mkdir("Data");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"task", "list"}, {"settings", "show"}}) {
        std::vector<std::string> arguments = {"--dir", empty.root()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        const Outcome run = RunAs(std::nullopt, ProgramDir() + "/ScandorSetup", arguments);
        EXPECT_EQ(run.code, 1) << run.out;
        EXPECT_TRUE(fs::is_empty(empty.path("Data"))) << run.out;
    }
}

namespace {

// Runs `work` in a child process as `account` with `umask`; its exit code.
int AsUser(const Account& account, mode_t umask, const std::function<bool()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::initgroups(account.name.c_str(), account.gid) != 0 || ::setgid(account.gid) != 0 ||
            ::setuid(account.uid) != 0)
            ::_exit(3);
        ::umask(umask);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CanRead(const std::string& path) {
    const platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.valid();
}

std::string AclOf(const std::string& path) {
    TempFolder out;
    const std::string file = out.path("acl");
    if (std::system(("getfacl -cp '" + path + "' >'" + file + "' 2>/dev/null").c_str()) != 0)
        return {};
    return ReadFile(file);
}

} // namespace

// The README's recipe for a share (the service and the office in its default
// ACL), and a runner with the unit's umask 0027: the backup and the OCR
// program's output are files that a colleague of the office opens, just as
// the scanned original, and a private original stays private in both.
TEST(SharedFolder, WhatTheServiceWritesOpensForTheOfficeAsTheOriginalDoes) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for the users of a share";
    if (std::system("command -v setfacl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "setfacl is not installed (Debian package acl)";
    const auto office = SystemGroup("scandor-test-office");
    const auto service = SystemUser("scandor-test-svc");
    const auto scanner = SystemUser("scandor-test-scan", "scandor-test-office");
    const auto colleague = SystemUser("scandor-test-colleague", "scandor-test-office");
    ASSERT_TRUE(office && service && scanner && colleague);
    TempFolder share;
    fs::permissions(share.root(), fs::perms::owner_all | fs::perms::others_exec);
    const std::string scan = share.mkdir("scan");
    for (const char* folder : {"in", "out", "backup"})
        share.mkdir(std::string("scan/") + folder);
    // The share belongs to the office; the README's recipe adds the service.
    ASSERT_EQ(
        std::system(("chgrp -R scandor-test-office '" + scan + "' && chmod -R 0770 '" + scan + "'")
                        .c_str()),
        0);
    if (std::system(("setfacl -R -m u:scandor-test-svc:rwX,d:u:scandor-test-svc:rwX,"
                     "g:scandor-test-office:rwX,d:g:scandor-test-office:rwX '" +
                     scan + "' 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "the file system of " << scan << " takes no ACLs";
    // The scanner's own folder lets others read what it makes; the backup
    // and destination folders do not, and their files must not either.
    ASSERT_EQ(std::system(("setfacl -m d:o::r-x '" + scan + "/in'").c_str()), 0);

    // What the kernel makes of a scanner's file there: the folder's ACL, its
    // mask cut to the rights the scanner's program asks for (the umask does
    // not apply under a default ACL).
    struct Case {
        const char* name;
        mode_t scannerRights;
        const char* mask;
    };
    for (const Case& c :
         {Case{"group-writable", 0666, "mask::rw-"}, Case{"group-readable", 0644, "mask::r--"}}) {
        SCOPED_TRACE(c.name);
        const std::string original = scan + "/in/" + c.name + ".pdf";
        const std::string backup = scan + "/backup/" + c.name + ".pdf";
        const std::string output = scan + "/out/" + c.name + ".pdf";
        ASSERT_EQ(AsUser(*scanner, 0022,
                         [&] {
                             const platform::FileDescriptor fd(
                                 ::open(original.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                        c.scannerRights));
                             return fd && ::write(fd.get(), "%PDF-1.4\n", 9) == 9;
                         }),
                  0);
        ASSERT_EQ(AsUser(*colleague, 0022, [&] { return CanRead(original); }), 0);
        ASSERT_EQ(AsUser(*service, 0027,
                         [&] {
                             const platform::FileDescriptor in(
                                 ::open(original.c_str(), O_RDONLY | O_CLOEXEC));
                             struct stat st {};
                             std::string error;
                             if (!in || ::fstat(in.get(), &st) != 0 ||
                                 !platform::copyOpenFileDurably(in.get(), original, backup, error))
                                 return false;
                             // The OCR program starts with the umask the runner gives
                             // it and writes its PDF as a DurableFile.
                             ::umask(0777 & ~platform::rightsOfCopy(st.st_mode));
                             platform::DurableFile pdf(output, platform::OcrTemporaryPrefix);
                             return pdf && ::write(pdf.descriptor(), "%PDF", 4) == 4 &&
                                    pdf.commit() == platform::RenameResult::Renamed;
                         }),
                  0);
        for (const std::string& made : {backup, output}) {
            SCOPED_TRACE(made);
            EXPECT_EQ(AsUser(*colleague, 0022, [&] { return CanRead(made); }), 0) << AclOf(made);
            struct stat st {};
            ASSERT_EQ(::stat(made.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, service->uid);
            // The kernel gave the folder's ACL, cut to the original's rights,
            // and no chmod widened or narrowed its mask afterwards.
            const std::string acl = AclOf(made);
            EXPECT_NE(acl.find("group:scandor-test-office:rwx"), std::string::npos) << acl;
            EXPECT_NE(acl.find(c.mask), std::string::npos) << acl;
            EXPECT_NE(acl.find("other::---"), std::string::npos) << acl;
        }
    }
}

// Without a default ACL the original's rights hold, not the service's umask,
// and the copy takes the folder's group when the service belongs to it: a
// colleague of that group reads the copy of what he could read, and a
// private original stays private.
TEST(SharedFolder, WithoutAnAclTheCopyKeepsTheOriginalsRightsAndTakesTheFoldersGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for the users of a share";
    const auto office = SystemGroup("scandor-test-office");
    const auto service = SystemUser("scandor-test-member", "scandor-test-office");
    const auto colleague = SystemUser("scandor-test-colleague", "scandor-test-office");
    ASSERT_TRUE(office && service && colleague);
    TempFolder share;
    fs::permissions(share.root(), fs::perms::owner_all | fs::perms::others_exec);
    const std::string folder = share.mkdir("backup");
    ASSERT_EQ(::chown(folder.c_str(), 0, *office), 0);
    ::chmod(folder.c_str(), 0770);
    for (const mode_t mode : {mode_t{0640}, mode_t{0600}}) {
        SCOPED_TRACE(mode);
        const std::string name = "a" + std::to_string(mode) + ".pdf";
        const std::string original = share.write(name, "%PDF-1.4\n");
        const std::string copy = folder + "/" + name;
        ::chown(original.c_str(), service->uid, service->gid);
        ::chmod(original.c_str(), mode);
        ASSERT_EQ(AsUser(*service, 0077,
                         [&] {
                             const platform::FileDescriptor in(
                                 ::open(original.c_str(), O_RDONLY | O_CLOEXEC));
                             std::string error;
                             return in &&
                                    platform::copyOpenFileDurably(in.get(), original, copy, error);
                         }),
                  0);
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_gid, *office);
        EXPECT_EQ(AsUser(*colleague, 0022, [&] { return CanRead(copy); }) == 0, mode == 0640);
    }
}
