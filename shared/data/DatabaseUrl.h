#pragma once
// Where the shared database is: by default the SQLite file in the Data
// folder; a site whose runners work on several machines names a PostgreSQL
// server instead, in Data/scandor.ini:
//
//   [database]
//   url=postgresql://user@host:port/dbname
//
// The URL is libpq's connection URI. The server's password belongs in the
// installation's password file Data/scandor.pgpass (libpq's format, readable
// by the service user only), which every program of the installation names
// to libpq; without that file libpq's own PGPASSFILE or ~/.pgpass apply. A
// password never appears in a message (see RedactedUrl).
#include <QString>
#include <optional>
#include <string>

class QSqlDatabase;

inline constexpr const char* DatabaseIniName = "scandor.ini";
inline constexpr const char* PasswordFileName = "scandor.pgpass";

// <dataFolder>/scandor.pgpass
QString PasswordFilePath(const QString& dataFolder);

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
// false, with the reason in `error`, when the URL is not one. An existing
// `passwordFile` is handed to libpq (a passfile option of the URL itself
// goes first).
bool ConfigureServerConnection(QSqlDatabase& db, const QString& url, std::string& error,
                               const QString& passwordFile = {});
// The URL with any password replaced by "***", for messages.
QString RedactedUrl(const QString& url);
// The URL without its password (in the user part or as an option); the
// text unchanged when it holds none.
QString UrlWithoutPassword(const QString& url);
// The lines of a libpq password file that give `password` to the server,
// database and user of the URL, as libpq looks them up (no host, and the
// system's socket folder, as "localhost"; a part the URL leaves open
// matches any).
std::string PasswordFileLine(const TDatabaseUrl& parts, const QString& password);

// What the reader makes of the text after "url=" (blanks and one pair of
// quotes around it go).
QString UrlAsRead(const QString& value);

// The url of the [database] section of <dataFolder>/scandor.ini, verbatim
// to the line's end (commas included); nothing when there is no such file
// or no such section or key (the SQLite file is used). Throws EDataSetError
// naming the file (and the line) when the file is there but cannot be
// read, or its url is empty or no PostgreSQL URI: a program must then stop
// rather than serve the local SQLite file instead of the site's database.
std::optional<QString> ReadDatabaseUrl(const QString& dataFolder);
// Writes the ini with that url, readable by its owner only, since the URL
// may hold a password. Throws std::runtime_error.
void WriteDatabaseIni(const QString& dataFolder, const QString& url);
