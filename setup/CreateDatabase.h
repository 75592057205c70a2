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
