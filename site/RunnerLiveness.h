#pragma once
// Whether a runner of the site is alive, as every runner and the status ask
// it. On SQLite the one active runner holds the lock file beside the
// database. On PostgreSQL each runner holds an advisory lock of the server
// for its Runner row while its connection lives, and writes a sign of life
// in the server's clock; one whose lock is gone still counts as alive for a
// grace, so that a runner that is only reconnecting is not taken for dead.
// Nothing here throws.
#include "shared/data/SqlSession.h"

#include <QString>
#include <string>

// The first number of a runner lock's two-number key ("SCNR"); the second
// is the key of the runner's row.
inline constexpr int RunnerLockClass = 0x53434e52;

// The lock file of the runners working on the database in `dataFolder`.
std::string RunnerLockPath(const std::string& dataFolder);
// True when some runner holds the active role on that database now.
bool SomeRunnerIsActive(const std::string& lockPath);

// The rows of pg_locks for the lock of the runner whose row key is the SQL
// expression `rowKey`, as a condition on the alias l.
QString RunnerLockRows(const QString& rowKey);
// An SQL condition: the runner of the Runner row named `runnerRow` (an
// alias in the query) holds its lock, that is, it is alive.
QString RunnerLockHeld(const QString& runnerRow);
// An SQL condition: that runner holds its lock or gave a sign of life in the
// last `graceSeconds` of the database's clock.
QString RunnerAliveSql(const TSqlSession& sql, const QString& runnerRow, long graceSeconds);
// The config row's ReconnectSeconds when it has none.
inline constexpr int DefaultReconnectSeconds = 30;
// How long a runner without its lock is still counted alive: longer than its
// pauses between two tries of a lost connection (at most WaitForNextRun),
// and `reconnectSeconds` (ReconnectSeconds) more to connect and give its
// sign of life.
long RunnerGraceSeconds(int waitForNextRun, int reconnectSeconds = DefaultReconnectSeconds);
