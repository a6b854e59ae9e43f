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

}  // namespace

Result<RemoteShadows> LoadRemoteShadows(const std::string& path, std::int64_t limit,
                                        Deadline deadline, bool count,
                                        const TrackConnection& track) {
  auto db = ReadOnlyDB::OpenForReading(path, ReadOnlyOptions{.busyTimeoutMS = 0}, deadline, track);
  if (!db) return db.error();
  RemoteShadows out;
  out.MissedWALCommits = (*db)->missesWALCommits();
  Status s = (*db)->Run(deadline, [&](SQLite::Database& conn) {
    return readRows(conn, limit < 0 ? -1 : limit, out.Rows);
  });
  if (!s) return s.error();
  // Only a full page can have left shadows out.
  if (limit < 0 || static_cast<std::int64_t>(out.Rows.size()) < limit) return out;
  out.LeftOut = LeftOutUnknown;
  if (!count) return out;
  Status counted = (*db)->Run(deadline, [&](SQLite::Database& conn) {
    SQLite::Statement st(conn, countShadowsSQL);
    if (st.executeStep()) {
      out.LeftOut = std::max<std::int64_t>(
          0, st.getColumn(0).getInt64() - static_cast<std::int64_t>(out.Rows.size()));
    }
    return Status();
  });
  if (!counted) {
    out.LeftOut = LeftOutUnknown;
    out.CountFailed = true;
  }
  return out;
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
