#pragma once
// Where the shared database is: by default the SQLite file in the Data
// folder; a site whose runners work on several machines names a PostgreSQL
// server instead, in Data/scandor.ini:
//
//   [database]
//   url=postgresql://user@host:port/dbname
//
// The URL is libpq's connection URI. A password may stand in it, but
// PGPASSWORD or ~/.pgpass keep it out of the file; either way it never
// appears in a message (see RedactedUrl).
#include <QString>
#include <optional>
#include <string>

class QSqlDatabase;

inline constexpr const char* DatabaseIniName = "scandor.ini";

// The parts of a connection URI as Qt's PostgreSQL driver takes them.
struct TDatabaseUrl {
    QString host; // a name, an address, or a folder holding the server's socket
    int port = -1;
    QString user;
    QString password;
    QString dbname;
    QString options; // further libpq keywords, "key='value'" separated by ';'
};

// Parses a postgresql:// or postgres:// URI; nothing, with the reason in
// `error`, for anything else.
std::optional<TDatabaseUrl> ParseDatabaseUrl(const QString& url, std::string& error);
// Sets the parts of the URL on a connection of Qt's PostgreSQL driver;
// false, with the reason in `error`, when the URL is not one.
bool ConfigureServerConnection(QSqlDatabase& db, const QString& url, std::string& error);
// The URL with any password replaced by "***", for messages.
QString RedactedUrl(const QString& url);

// The url of the [database] section of <dataFolder>/scandor.ini, verbatim
// to the line's end (commas included); nothing when there is no such file
// or key (the SQLite file is used). Throws EDataSetError when the file is
// there but cannot be read.
std::optional<QString> ReadDatabaseUrl(const QString& dataFolder);
// Writes the ini with that url, readable by its owner only, since the URL
// may hold a password. Throws std::runtime_error.
void WriteDatabaseIni(const QString& dataFolder, const QString& url);
