/*
 * Sets up and controls a throwaway PostgreSQL cluster through initdb and pg_ctl, run as child
 * processes. The constructor works in a fixed order: find the binaries, prepare the folder, run
 * initdb, adjust the login rules, start. When one of these steps fails, running() stays false, and
 * RunningPostgresServer turns that into an exception. createDatabase connects through Qt's QPSQL
 * driver by the Unix socket, even when the server has a TCP address.
 */
#include "PostgresServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The newest server of Debian's layout /usr/lib/postgresql/<version>/bin.
std::string serverBinaries() {
    std::string best;
    int bestVersion = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        // Versions compare as numbers, so 15 beats 9; a name that does not start with a number
        // gives 0 and is passed over.
        const int version = std::atoi(entry.path().filename().c_str());
        if (version > bestVersion && fs::exists(entry.path() / "bin/initdb")) {
            bestVersion = version;
            best = (entry.path() / "bin").string();
        }
    }
    return best;
}

} // namespace

PostgresServer::PostgresServer() : PostgresServer(std::string()) {}

PostgresServer::PostgresServer(std::string tcpAddress)
    : tcpAddress_(std::move(tcpAddress)), password_("Pg-test-7Qw") {
    bin_ = serverBinaries();
    if (bin_.empty()) {
        problem_ = "no PostgreSQL server installed (Debian package postgresql)";
        return;
    }
    const std::string root = folder_.mkdir("pg");
    data_ = root + "/data";
    socket_ = root;
    log_ = root + "/server.log";
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        if (!user) {
            problem_ = "no user postgres to run the server as";
            return;
        }
        // The temporary folder is open to its owner alone; the execute bits let postgres pass
        // through it to the server folder without listing it.
        fs::permissions(folder_.root(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        if (::chown(root.c_str(), user->pw_uid, user->pw_gid) != 0) {
            problem_ = "cannot give the server folder to postgres";
            return;
        }
    }
    const std::string pwfile = root + "/password";
    std::ofstream(pwfile) << password_.toStdString() << "\n";
    if (::geteuid() == 0 && ::chown(pwfile.c_str(), ::getpwnam("postgres")->pw_uid, 0) != 0)
        return;
    if (!run({bin_ + "/initdb", "-D", data_, "-U", "scandor", "--auth=scram-sha-256",
              "--pwfile=" + pwfile, "--no-sync", "-E", "UTF8", "--locale=C"})) {
        problem_ = "initdb failed";
        return;
    }
    fs::remove(pwfile);
    // initdb has created this file, so the line is appended, and before start(), because the
    // server reads the file when it starts.
    if (!tcpAddress_.empty())
        std::ofstream(data_ + "/pg_hba.conf", std::ios::app)
            << "host all all " << tcpAddress_ << "/24 scram-sha-256\n";
    start();
    if (!running_)
        problem_ = "the server did not start; see " + log_;
}

// This body runs before folder_ is destroyed, so the server is stopped before its data files are
// removed.
PostgresServer::~PostgresServer() {
    if (running_)
        stop();
}

bool PostgresServer::run(const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    if (::geteuid() == 0)
        command = {"/usr/sbin/runuser", "-u", "postgres", "--"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        std::vector<char*> argv;
        for (auto& a : command)
            argv.push_back(a.data());
        // execv does not search PATH, so the first word must be a full path. If it fails, _exit
        // ends the child without running the parent's exit handlers, and 127 makes run() return
        // false.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void PostgresServer::start() {
    // -w makes pg_ctl wait until the server is ready, here up to 60 seconds. An empty tcpAddress_
    // leaves listen_addresses empty, which turns TCP off.
    running_ = run({bin_ + "/pg_ctl", "-D", data_, "-l", log_, "-w", "-t", "60", "-o",
                    "-k " + socket_ + " -c listen_addresses=" + tcpAddress_ +
                        " -c fsync=off -c max_connections=200",
                    "start"});
}

void PostgresServer::stop() {
    run({bin_ + "/pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"});
    running_ = false;
}

QString PostgresServer::url(const QString& database, const QString& password) const {
    // The values go in unescaped, so database name and password must suit a URI as they are.
    return QString("postgresql:///%1?host=%2&user=scandor&password=%3")
        .arg(database, QString::fromStdString(tcpAddress_.empty() ? socket_ : tcpAddress_),
             password);
}

QString PostgresServer::createDatabase() {
    // Process id and counter keep names apart: process 4242 makes scandor_test_4242_1, then
    // scandor_test_4242_2.
    const QString name = QString("scandor_test_%1_%2").arg(::getpid()).arg(++databases_);
    const QString connection = "PostgresServerAdmin";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
        db.setHostName(QString::fromStdString(socket_));
        db.setUserName("scandor");
        db.setPassword(password_);
        db.setDatabaseName("postgres");
        if (!db.open())
            throw std::runtime_error("test server: " + db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec("CREATE DATABASE " + name))
            throw std::runtime_error("test server: " + q.lastError().text().toStdString());
        q.finish();
        db.close();
    }
    // The query and the handle ended with the block above; Qt wants no user of a connection left
    // when it is removed.
    QSqlDatabase::removeDatabase(connection);
    return url(name);
}

PostgresServer& SharedPostgresServer() {
    static PostgresServer server;
    return server;
}

PostgresServer& RunningPostgresServer() {
    PostgresServer& server = SharedPostgresServer();
    // Checked at each call, so this also throws while a test has the server stopped.
    if (!server.running())
        throw std::runtime_error("no PostgreSQL server for the tests: " + server.problem());
    return server;
}
