#pragma once
#include <QString>
#include <optional>

struct DemoTask {
    QString source, destination, backup;
};

enum class CreateResult { Created, AlreadyExists };

// Creates <folder>/Data/scandor.db with the tables Task and config, the
// index on ID and one config row; with `task`, one active task as well.
// An existing database is never touched. Throws std::runtime_error.
CreateResult CreateDatabase(const QString& folder, const std::optional<DemoTask>& task);

// Creates the same tables in the empty PostgreSQL database that `url` names
// and writes <folder>/Data/scandor.ini, so that the programs beside it use
// that server. A database that has the tables already is left as it is and
// only named in the ini: that is how a further machine joins. The password
// (of the URL, of PGPASSWORD, or typed at the terminal when the server asks
// for one) goes into <folder>/Data/scandor.pgpass, never into the ini; both
// files are readable by their owner only, the Data folder's owner when root
// runs this. Throws std::runtime_error with the server's message (never the
// password), also for a URL that would not be read back as given.
CreateResult CreateServerDatabase(const QString& folder, const QString& url,
                                  const std::optional<DemoTask>& task);
