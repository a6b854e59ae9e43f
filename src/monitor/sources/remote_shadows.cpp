#include "monitor/sources/remote_shadows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <utility>

#include "base/text_cap.h"
#include "state/column_reader.h"

namespace orvik::monitor {

namespace {

// The live shadows: neither suppressed nor superseded, of their remote's
// current state epoch.
#define ORVIK_LIVE_SHADOWS                                             \
  "FROM remote_shadows s JOIN remotes r ON r.remote_id = s.remote_id " \
  "WHERE s.suppressed_at IS NULL AND s.superseded_at IS NULL "         \
  "AND s.state_epoch = r.state_epoch "

// The newest rows first, so that with an index on created_at only the rows
// kept are visited; then back into the order the list shows. The ids break
// ties the same way on every pass.
constexpr const char* newestShadowsSQL =
    "SELECT * FROM (SELECT s.remote_id, s.remote_job_id, s.status, "
    "COALESCE(s.payload_json, ''), s.created_at AS created_at, s.updated_at, s.state_epoch, "
    "s.remote_id AS rid, s.remote_job_id AS jid " ORVIK_LIVE_SHADOWS
    "ORDER BY created_at DESC, rid DESC, jid DESC LIMIT ?) "
    "ORDER BY created_at ASC, rid ASC, jid ASC";

constexpr const char* countShadowsSQL = "SELECT COUNT(*) " ORVIK_LIVE_SHADOWS;

#undef ORVIK_LIVE_SHADOWS

// One step of a count: the next ?2 rows after rowid ?1, in rowid order (a
// range of the table itself), how many there were, the last rowid, and how
// many rows of the join the live shadows among them give, which is what
// countShadowsSQL counts.
constexpr const char* countStepSQL =
    "SELECT COUNT(*), MAX(rid), SUM(live) FROM (SELECT s.rowid AS rid, "
    "CASE WHEN s.suppressed_at IS NULL AND s.superseded_at IS NULL THEN "
    "(SELECT COUNT(*) FROM remotes r WHERE r.remote_id = s.remote_id "
    "AND r.state_epoch = s.state_epoch) ELSE 0 END AS live "
    "FROM remote_shadows s WHERE s.rowid > ?1 ORDER BY s.rowid LIMIT ?2)";

// Whether the first row has no rowid to step by. (The planner takes a
// rowid for never NULL, so "IS NULL" would say no.)
constexpr const char* noRowidSQL = "SELECT typeof(s.rowid) = 'null' FROM remote_shadows s LIMIT 1";

Status readRows(SQLite::Database& conn, std::int64_t limit, std::vector<ShadowRow>& rows) {
  SQLite::Statement st(conn, newestShadowsSQL);
  st.bind(1, limit);
  while (st.executeStep()) {
    ColumnReader col(st);
    ShadowRow row;
    row.RemoteID = col.Text(0);
    row.JobID = col.Text(1);
    row.Status = col.Text(2);
    const std::string_view payload = col.TextView(3);  // valid until the next step
    row.CreatedAt = col.Text(4);
    row.UpdatedAt = col.Text(5);
    row.StateEpoch = col.Int(6);
    if (col.error()) return *col.error();
    row.Name = CapText(extractPayloadName(payload));
    row.Command = CapText(extractPayloadCommand(payload));
    rows.push_back(std::move(row));
  }
  return Status();
}

// Steps until the count is done; the count keeps every finished step, so a
// step cut short by the deadline is taken again by the next read.
void countSteps(ReadOnlyDB& db, ShadowCount& count, Deadline deadline) {
  if (count.done || count.failed) return;
  const bool fresh = count.after == ShadowCount{}.after;
  bool byRowid = true;
  Status stepped = db.Run(deadline, [&](SQLite::Database& conn) {
    if (fresh) {
      // A view gives every row a NULL rowid, which no range holds.
      SQLite::Statement probe(conn, noRowidSQL);
      if (probe.executeStep() && probe.getColumn(0).getInt() != 0) {
        byRowid = false;
        return Status();
      }
    }
    SQLite::Statement st(conn, countStepSQL);
    const std::int64_t stepRows = std::max<std::int64_t>(1, count.stepRows);
    for (std::int64_t steps = 0; !count.done && steps < count.stepsPerRead; ++steps) {
      st.reset();
      st.bind(1, static_cast<int64_t>(count.after));
      st.bind(2, static_cast<int64_t>(stepRows));
      if (!st.executeStep()) return Status();
      const std::int64_t rows = st.getColumn(0).getInt64();
      if (rows > 0) {
        count.after = st.getColumn(1).getInt64();
        count.live += st.getColumn(2).getInt64();
      }
      count.done = rows < stepRows;
    }
    return Status();
  });
  if (byRowid && (stepped || IsDeadlineExceeded(stepped.error()))) return;
  count.failed = true;
  // A step failed for another reason than time: when it was the first, the
  // table may have no rowids at all (WITHOUT ROWID); the whole count in one
  // statement, once.
  if (byRowid && !fresh) return;
  Status whole = db.Run(deadline, [&](SQLite::Database& conn) {
    SQLite::Statement st(conn, countShadowsSQL);
    if (st.executeStep()) count.live = st.getColumn(0).getInt64();
    return Status();
  });
  if (whole) {
    count.failed = false;
    count.done = true;
  }
}

// Opens the remote database read-only for one read, hands its connection to
// track, and runs body on it.
Status withRemoteDB(const std::string& path, Deadline deadline, const TrackConnection& track,
                    const std::function<Status(ReadOnlyDB&)>& body) {
  auto db = ReadOnlyDB::OpenForReading(path, ReadOnlyOptions{.busyTimeoutMS = 0}, deadline, track);
  if (!db) return db.error();
  return body(**db);
}

}  // namespace

Result<RemoteShadows> LoadRemoteShadows(const std::string& path, std::int64_t limit,
                                        Deadline deadline, ShadowCount* count,
                                        const TrackConnection& track) {
  RemoteShadows out;
  Status s = withRemoteDB(path, deadline, track, [&](ReadOnlyDB& db) {
    out.MissedWALCommits = db.missesWALCommits();
    Status read = db.Run(deadline, [&](SQLite::Database& conn) {
      return readRows(conn, limit < 0 ? -1 : limit, out.Rows);
    });
    if (!read) return read;
    // Only a full page can have left shadows out.
    out.Full = limit >= 0 && static_cast<std::int64_t>(out.Rows.size()) >= limit;
    if (!out.Full) return Status();
    out.LeftOut = LeftOutUnknown;
    if (count == nullptr) return Status();
    countSteps(db, *count, deadline);
    if (count->done) {
      out.LeftOut =
          std::max<std::int64_t>(0, count->live - static_cast<std::int64_t>(out.Rows.size()));
    }
    return Status();
  });
  if (!s) return s.error();
  return out;
}

Result<RemoteShadows> LoadRemoteShadows(const std::string& path, std::int64_t limit,
                                        Deadline deadline) {
  ShadowCount count;
  auto read = LoadRemoteShadows(path, limit, deadline, &count);
  if (read && read->Full && !count.done) read->CountFailed = true;
  return read;
}

Status ContinueShadowCount(const std::string& path, ShadowCount& count, Deadline deadline,
                           const TrackConnection& track) {
  return withRemoteDB(path, deadline, track, [&](ReadOnlyDB& db) {
    countSteps(db, count, deadline);
    return Status();
  });
}

std::string extractPayloadString(std::string_view payload, std::string_view key) {
  if (payload.empty()) return {};
  std::string needle;
  needle.reserve(key.size() + 4);
  needle += '"';
  needle.append(key);
  needle += "\":\"";
  std::size_t at = payload.find(needle);
  if (at == std::string_view::npos) return {};
  std::size_t start = at + needle.size();
  std::size_t end = start;
  while (end < payload.size()) {
    if (payload[end] == '"' && (end == 0 || payload[end - 1] != '\\')) break;
    ++end;
  }
  return std::string(payload.substr(start, end - start));
}

std::string extractPayloadName(std::string_view payload) {
  return extractPayloadString(payload, "name");
}

std::string extractPayloadCommand(std::string_view payload) {
  return extractPayloadString(payload, "command");
}

std::vector<JobSummary> ProjectShadows(const std::vector<ShadowRow>& rows) {
  std::vector<JobSummary> jobs;
  jobs.reserve(rows.size());
  for (const ShadowRow& row : rows) {
    JobSummary job;
    job.JobID = row.JobID;
    job.Name = row.Name;
    job.Command = row.Command;
    job.Status = row.Status.empty() ? "submitting" : row.Status;
    job.CreatedAt = row.CreatedAt;
    job.UpdatedAt = row.UpdatedAt;
    job.RemoteID = row.RemoteID;
    job.Shadow = true;
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace orvik::monitor
