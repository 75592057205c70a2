#pragma once
// A real PostgreSQL server for the tests, made with initdb in a temporary
// folder and listening only on a Unix socket there; stopped and removed
// with the object. As root the server runs as the system's postgres user
// (the server refuses root). Logins need the password: the tests see the
// server as a site would, password checks included.
#include "TempFolder.h"

#include <QString>
#include <string>

class PostgresServer {
  public:
    PostgresServer();
    // A server that listens on the IPv4 address `tcpAddress` too (which must
    // exist on this machine) and takes password logins from its /24 net;
    // its URLs name that address, as a runner of another machine would.
    explicit PostgresServer(std::string tcpAddress);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // False, with the reason, when no server could be made here.
    bool running() const { return running_; }
    const std::string& problem() const { return problem_; }

    // A new, empty database; its connection URI.
    QString createDatabase();
    QString url(const QString& database, const QString& password) const;
    QString url(const QString& database) const { return url(database, password_); }
    const QString& password() const { return password_; }

    // Stops the server at once (connections cut) and starts it again.
    void stop();
    void start();

  private:
    bool run(const std::vector<std::string>& arguments);

    TempFolder folder_;
    std::string bin_, data_, socket_, log_, tcpAddress_;
    QString password_;
    bool running_ = false;
    std::string problem_;
    int databases_ = 0;
};

// The one server of a test program, started on first use.
PostgresServer& SharedPostgresServer();
// That server; throws with its problem when it cannot run.
PostgresServer& RunningPostgresServer();
