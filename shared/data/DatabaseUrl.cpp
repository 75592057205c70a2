#include "shared/data/DatabaseUrl.h"

#include "shared/data/DataSetErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>
#include <stdexcept>

namespace {

// A value for libpq's key='value' list; Qt's driver turns every ';' of the
// option text into a blank, so a value may not hold one.
std::optional<QString> quotedOption(const QString& key, const QString& value) {
    if (value.contains(';'))
        return std::nullopt;
    QString escaped = value;
    escaped.replace('\\', "\\\\").replace('\'', "\\'");
    return key + "='" + escaped + "'";
}

// A field of a libpq password file: ':' and '\\' are escaped there.
std::string passwordFileField(const QString& value) {
    std::string out;
    for (const char c : value.toStdString()) {
        if (c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

QString PasswordFilePath(const QString& dataFolder) {
    return dataFolder + "/" + PasswordFileName;
}

std::optional<TDatabaseUrl> ParseDatabaseUrl(const QString& text, std::string& error) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "postgresql" && url.scheme() != "postgres")) {
        error = "The database url is no postgresql:// URI: " + RedactedUrl(text).toStdString();
        return std::nullopt;
    }
    TDatabaseUrl parts;
    parts.host = url.host(QUrl::FullyDecoded);
    parts.port = url.port(-1);
    parts.user = url.userName(QUrl::FullyDecoded);
    parts.password = url.password(QUrl::FullyDecoded);
    parts.dbname = url.path(QUrl::FullyDecoded).mid(1);
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The keys Qt's driver sets itself come from the URI's own parts.
        if (key == "host")
            parts.host = value;
        else if (key == "port")
            parts.port = value.toInt();
        else if (key == "user")
            parts.user = value;
        else if (key == "password")
            parts.password = value;
        else if (key == "dbname")
            parts.dbname = value;
        else if (auto option = quotedOption(key, value))
            options << *option;
        else {
            error = "The database url has an option that holds a ';': " + key.toStdString();
            return std::nullopt;
        }
    }
    parts.options = options.join(';');
    return parts;
}

bool ConfigureServerConnection(QSqlDatabase& db, const QString& url, std::string& error,
                               const QString& passwordFile) {
    const auto parts = ParseDatabaseUrl(url, error);
    if (!parts)
        return false;
    db.setHostName(parts->host);
    db.setPort(parts->port);
    db.setUserName(parts->user);
    db.setPassword(parts->password);
    db.setDatabaseName(parts->dbname);
    // A server that does not answer must not hold a program for minutes, and
    // a connection that died on the way (a server restarted, a firewall that
    // forgot it) must be noticed in seconds: until then a runner believes it
    // holds claims that the server may already have given to another.
    QString options = "connect_timeout=10;keepalives=1;keepalives_idle=10;keepalives_interval=5;"
                      "keepalives_count=3;tcp_user_timeout=30000";
    // libpq takes the last value of a keyword: a passfile of the URL wins.
    if (!passwordFile.isEmpty() && QFileInfo(passwordFile).isFile()) {
        const auto option = quotedOption("passfile", passwordFile);
        if (!option) {
            error = "The password file's path holds a ';': " + passwordFile.toStdString();
            return false;
        }
        options += ";" + *option;
    }
    if (!parts->options.isEmpty())
        options += ";" + parts->options;
    db.setConnectOptions(options);
    return true;
}

QString RedactedUrl(const QString& text) {
    QUrl url(text);
    if (!url.isValid())
        return "(not a valid URL)";
    if (!url.password().isEmpty())
        url.setPassword("***");
    QUrlQuery query(url);
    if (query.hasQueryItem("password")) {
        query.removeAllQueryItems("password");
        query.addQueryItem("password", "***");
        url.setQuery(query);
    }
    return url.toString();
}

QString UrlWithoutPassword(const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return text;
    QUrlQuery query(url);
    if (url.password().isEmpty() && !query.hasQueryItem("password"))
        return text;
    url.setPassword(QString());
    query.removeAllQueryItems("password");
    url.setQuery(query.isEmpty() ? QString() : query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

std::string PasswordFileLine(const TDatabaseUrl& parts, const QString& password) {
    const auto field = [](const QString& value) {
        return value.isEmpty() ? std::string("*") : passwordFileField(value);
    };
    const std::string rest =
        ":" + (parts.port > 0 ? std::to_string(parts.port) : std::string("*")) + ":" +
        field(parts.dbname) + ":" + field(parts.user) + ":" + passwordFileField(password) + "\n";
    // libpq looks a socket folder up as it is named, no host and its own
    // socket folder as "localhost".
    if (parts.host.isEmpty())
        return "localhost" + rest;
    std::string lines = passwordFileField(parts.host) + rest;
    if (parts.host == "/var/run/postgresql" || parts.host == "/run/postgresql")
        lines += "localhost" + rest;
    return lines;
}

QString UrlAsRead(const QString& value) {
    QString url = value.trimmed();
    if (url.size() >= 2 && url.startsWith('"') && url.endsWith('"'))
        url = url.mid(1, url.size() - 2);
    return url;
}

std::optional<QString> ReadDatabaseUrl(const QString& dataFolder) {
    const QString path = dataFolder + "/" + DatabaseIniName;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    // A file that may name a server but cannot be read must not make a
    // program quietly use the local SQLite file: it would serve another
    // database than the site's.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDataSetError("Die Datei " + path.toStdString() +
                            " kann nicht gelesen werden: " + file.errorString().toStdString());
    // Read as written (WriteDatabaseIni), the value verbatim to the line's
    // end: an ini reader would take a comma in the URL for a list, and the
    // URL for empty.
    QString section;
    int number = 0;
    for (QString line : QString::fromUtf8(file.readAll()).split('\n')) {
        ++number;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (section.compare("database", Qt::CaseInsensitive) != 0 || equals < 0 ||
            line.left(equals).trimmed().compare("url", Qt::CaseInsensitive) != 0)
            continue;
        const QString url = UrlAsRead(line.mid(equals + 1));
        // The line names a server: one that cannot be reached is an error,
        // never the SQLite file in its place.
        const std::string where = path.toStdString() + ", line " + std::to_string(number) + ": ";
        if (url.isEmpty())
            throw EDataSetError(where + "the database url is empty");
        std::string problem;
        if (!ParseDatabaseUrl(url, problem))
            throw EDataSetError(where + problem);
        return url;
    }
    return std::nullopt;
}

void WriteDatabaseIni(const QString& dataFolder, const QString& url) {
    const QString path = dataFolder + "/" + DatabaseIniName;
    // One line holds the URL; a second one would be read as something else.
    if (url.contains('\n') || url.contains('\r'))
        throw std::runtime_error("the database URL holds a line break");
    // Replaced as a whole: a runner starting meanwhile reads the old file or
    // the new one, never half of one.
    QSaveFile file(path);
    const QByteArray text = "[database]\nurl=" + url.toUtf8() + "\n";
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) != text.size() || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}
