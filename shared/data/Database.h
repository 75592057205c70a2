#pragma once
// The connection to the shared database: the SQLite file in a folder, or
// the PostgreSQL server that the folder's scandor.ini names.
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

class TTable;

// What a program does with the database: read-only commands open the SQLite
// file read-only, so that they need no write access and never make a file.
enum class DataAccess { ReadWrite, ReadOnly };

class TDatabase {
  public:
    // `connectionName` is unique within the process (one per data module).
    explicit TDatabase(QString connectionName);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    const QString& ConnectionName() const { return connectionName_; }
    // The folder that holds the database file; a change while connected
    // takes effect at the next connect.
    void SetDirectory(const QString& directory) { directory_ = directory; }
    const QString& Directory() const { return directory_; }
    // Takes effect at the next connect.
    void SetAccess(DataAccess access) { access_ = access; }
    DataAccess Access() const { return access_; }
    QString FilePath() const;

    // Connects when not connected. Never creates a database: a missing
    // folder or file, or a server that cannot be reached, is an error
    // (EDataSetError with the reason, never a password). The
    // after-connect handler runs once per connection made.
    void Open();
    bool Connected() const;
    // Closes every table of this database, then the connection.
    void CloseDataSets();
    void Close();

    void RegisterTable(TTable& table);
    std::function<void()> AfterConnect;

  private:
    QSqlDatabase connection(const char* driver);
    void openFile();
    void openServer(const QString& url);

    QString connectionName_;
    QString directory_;
    DataAccess access_ = DataAccess::ReadWrite;
    std::vector<TTable*> tables_;
};
