#include "monitor/sources/remote_shadows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "base/text_cap.h"
#include "state/column_reader.h"
#include "state/read_only_db.h"
#include "state/wal_probe.h"

namespace orvik::monitor {

namespace {

constexpr const char* shadowsSQL =
    "SELECT s.remote_id, s.remote_job_id, s.status, COALESCE(s.payload_json, ''), "
    "s.created_at, s.updated_at, s.state_epoch "
    "FROM remote_shadows s JOIN remotes r ON r.remote_id = s.remote_id "
    "WHERE s.suppressed_at IS NULL AND s.superseded_at IS NULL "
    "AND s.state_epoch = r.state_epoch "
    "ORDER BY s.created_at ASC";

}  // namespace

Result<std::vector<ShadowRow>> LoadRemoteShadows(const std::string& path) {
  // A WAL database nobody has open is read through an immutable connection:
  // the plain read-only one would leave -wal and -shm files behind.
  ReadOnlyOptions options{.immutable = IsWALWithoutShm(path), .busyTimeoutMS = 0};
  auto db = ReadOnlyDB::Open(path, options, NoDeadline);
  if (!db) return db.error();
  std::vector<ShadowRow> rows;
  Status s = (*db)->Run(NoDeadline, [&](SQLite::Database& conn) -> Status {
    SQLite::Statement st(conn, shadowsSQL);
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
  });
  if (!s) return s.error();
  return rows;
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
