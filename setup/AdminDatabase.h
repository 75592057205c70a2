#pragma once
// The commands that change an existing database from a shell while runners
// work on it. Each is one short transaction with bound values on the
// connection the programs themselves make (the data module's, an older
// database upgraded on the way); a runner reads the tables afresh at every
// pass and so takes the change at its next one.
#include "ColumnValues.h"
#include "shared/data/Data.h"

#include <memory>
#include <string>
#include <vector>

class TAdminDatabase {
  public:
    // Connects to the database of <folder>/Data: the SQLite file, or the
    // server that its scandor.ini names. Never creates one. The SQLite file
    // is opened read-only until a command writes, so that listing needs no
    // write access. Throws std::runtime_error with the reason.
    explicit TAdminDatabase(const std::string& folder);
    ~TAdminDatabase();
    TAdminDatabase(const TAdminDatabase&) = delete;
    TAdminDatabase& operator=(const TAdminDatabase&) = delete;

    // The tasks in the order of their IDs as an aligned table with a
    // heading, the column names as `task set` takes them.
    std::string TaskList() const;
    // Stores a new task: the values given over those of a task that the
    // set-up program adds (active, no options, tolerance 24). Its ID.
    int AddTask(const std::vector<ColumnValue>& values) const;
    // Changes the columns given. Switching blank-page removal on gives a
    // task without a tolerance the window's 24. Throws EBadInput for an ID
    // that is not there.
    void ChangeTask(int id, const std::vector<ColumnValue>& values) const;
    // Throws EBadInput for an ID that is not there.
    void RemoveTask(int id) const;
    // What the runner would say of the stored task's folders: one that is
    // missing here, or one that is the source folder. Empty when none.
    std::vector<std::string> TaskFolderWarnings(int id) const;

    // The settings, one NAME=VALUE line each, as `settings set` takes them.
    std::string SettingsList() const;
    // Changes the first settings row, the one the programs read; makes it
    // when the table has none.
    void ChangeSettings(const std::vector<ColumnValue>& values) const;

    // Every method throws std::runtime_error (ESqlError) with the
    // engine's words when the database fails; nothing is then changed.

  private:
    // The connection for reading, and the one for writing (the read-only
    // one made writable on first use). Throws std::runtime_error.
    const TDM& reading() const { return *dm_; }
    const TDM& writing() const;
    static std::unique_ptr<TDM> open(const std::string& folder, DataAccess access);

    std::string folder_;
    mutable std::unique_ptr<TDM> dm_;
};
