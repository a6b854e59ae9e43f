/*
 * Builds idle state homes that carry a remote shadow database, and turns the figures measured on
 * them into budgets. MakeRemoteHome starts from the idle home. It then either writes a remote
 * database whose remote_shadows rows never end, or creates the regular remote database and fills
 * it in a single transaction. RemoteBudgets reads the figure files and sets most figures against
 * the plain idle home.
 */
#include "remote_home.h"

#include <optional>

#include "bench_homes.h"
#include "fixtures/state_home.h"

namespace orvik::bench {

Status MakeRemoteHome(const std::string& home, std::int64_t shadows) {
  if (Status s = MakeIdleHome(home); !s) return s;
  testing::StateHome h(home);
  // Here the tables are written directly, not through CreateRemoteDB. The view's recursive CTE has
  // no stopping condition, so only a reader that stops early gets to the end. created_at is padded
  // to 20 digits so that its text order matches its numeric order.
  if (shadows == endlessShadows) {
    return testing::ExecSQLFile(
        h.remotePath(),
        "CREATE TABLE remotes (remote_id TEXT PRIMARY KEY, state_epoch INTEGER); "
        "INSERT INTO remotes VALUES ('remote-1', 1); "
        "CREATE VIEW remote_shadows AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n) SELECT 'remote-1' remote_id, 'rj-' || i remote_job_id, 'running' status, "
        "'{\"name\":\"endless\"}' payload_json, printf('%020d', i) created_at, 'u' updated_at, "
        "1 state_epoch, NULL suppressed_at, NULL superseded_at FROM n");
  }
  if (Status s = h.CreateRemoteDB(); !s) return s;
  // Synchronous writes are off and all the rows go into one transaction. Ids are padded to seven
  // digits, so k 42 gives "rj-0000042", and timestamps are one second apart. The seed row is
  // always produced, so a shadows value of 1 or less still inserts one row.
  return h.ExecRemoteDB(
      "PRAGMA synchronous = OFF; BEGIN; INSERT INTO remotes VALUES ('remote-1', 1); "
      "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
      std::to_string(shadows) +
      ") INSERT INTO remote_shadows (remote_id, remote_job_id, status, payload_json, created_at, "
      "updated_at, state_epoch) SELECT 'remote-1', printf('rj-%07d', k), 'running', "
      "printf('{\"name\":\"remote-%d\",\"command\":\"train.py\"}', k), "
      "strftime('%Y-%m-%dT%H:%M:%SZ', 1704067200 + k, 'unixepoch'), "
      "strftime('%Y-%m-%dT%H:%M:%SZ', 1704067200 + k, 'unixepoch'), 1 FROM n; COMMIT");
}

namespace {

// Gives no value when either figure is missing or the divisor is not positive.
std::optional<double> ratio(std::optional<double> a, std::optional<double> b) {
  if (!a || !b || *b <= 0) return std::nullopt;
  return *a / *b;
}

}  // namespace

// The plain idle figure is read once and serves as the divisor of the first two budgets. Every
// limit is strict. A missing or empty file shows as "not run".
std::vector<Budget> RemoteBudgets(const RemoteFigureFiles& files) {
  const auto idle = FigureFromFile(files.idle);
  return {
      atMost("idle, endless remote view ÷ plain idle",
             ratio(FigureFromFile(files.idleEndless), idle), "×", 1.5, true),
      atMost("idle, 200 000 remote shadows ÷ plain idle",
             ratio(FigureFromFile(files.idleShadows), idle), "×", 1.5, true),
      atMost("exact count of 1 000 000 shadows shown, s", FigureFromFile(files.exactCount), "s", 60,
             true),
      atMost("idle, 10M-event home with writer, largest 30 s", FigureFromFile(files.hugeWindows),
             "%", 1.5, true),
  };
}

}  // namespace orvik::bench
