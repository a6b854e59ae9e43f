// How the job list reads one row: whole in one step under a length limit,
// or, for a row that holds an oversized value, every value sized first and
// the row kept while none of its pages is written.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "base/text_cap.h"
#include "json/json.h"
#include "monitor/sources/job_columns.h"
#include "monitor/sources/job_list.h"
#include "monitor/sources/queries.h"
#include "state/column_reader.h"
#include "state/length_limit.h"

namespace orvik::monitor {

namespace {

// The probe's columns after the types: the rewrite keys, then the integers.
constexpr int probeKeys = static_cast<int>(std::count_if(
    std::begin(jobColumns), std::end(jobColumns), [](const JobColumn& c) { return c.rewriteKey; }));
constexpr int probeNumbers = static_cast<int>(
    std::count_if(std::begin(jobColumns), std::end(jobColumns),
                  [](const JobColumn& c) { return c.kind == JobColumnKind::Integer; }));

// Tags are a JSON array of texts; anything else means no tags.
std::vector<std::string> decodeTags(JSONDecoder& decoder, const std::string& text) {
  if (text.empty() || text == "null") return {};
  auto decoded = decoder.Decode(text);
  if (!decoded) return {};
  const JsonArray* array = decoded->AsArray();
  if (array == nullptr) return {};
  std::vector<std::string> tags;
  tags.reserve(array->size());
  for (const JsonValue& v : *array) {
    const std::string* s = v.AsString();
    if (s == nullptr) return {};
    tags.push_back(*s);
  }
  return tags;
}

JobSummary readJob(ColumnReader& col, JSONDecoder& decoder) {
  JobSummary job;
  job.JobID = col.Text(jobColumnAt("job_id"));
  job.Name = col.TextOrEmpty(jobColumnAt("name"));
  job.Command = col.Text(jobColumnAt("command"));
  job.Status = col.Text(jobColumnAt("status"));
  job.Pid = col.OptionalInt(jobColumnAt("pid"));
  job.WorkerPid = col.OptionalInt(jobColumnAt("worker_pid"));
  (void)col.TextOrEmpty(jobColumnAt("stop_requested_at"));  // read, not shown
  job.CreatedAt = col.Text(jobColumnAt("created_at"));
  job.UpdatedAt = col.Text(jobColumnAt("updated_at"));
  job.ExitCode = col.OptionalInt(jobColumnAt("exit_code"));
  job.StartedAt = col.TextOrEmpty(jobColumnAt("started_at"));
  job.EndedAt = col.TextOrEmpty(jobColumnAt("ended_at"));
  std::string tags = col.Document(jobColumnAt("tags_json"));
  job.Notes = col.TextOrEmpty(jobColumnAt("notes"));
  job.RunJSON = col.DocumentOrEmpty(jobColumnAt("run_json"));
  job.StdoutPath = col.Text(jobColumnAt("stdout_path"));
  job.StderrPath = col.Text(jobColumnAt("stderr_path"));
  job.EventsPath = col.Text(jobColumnAt("events_path"));
  if (!col.error()) job.Tags = decodeTags(decoder, tags);
  return job;
}

// A row left out of the list: the id as far as it was read (empty when the
// id itself failed), the column that failed and why.
Warning skippedRow(const JobSummary& job, const ColumnReader& col) {
  return Warning{WarningSource::jobList, job.JobID, col.failedColumn(), col.failedReason()};
}

}  // namespace

Result<bool> JobListReader::readSmallRow(ReadOnlyDB& db, SQLite::Database& conn, std::int64_t rowid,
                                         std::vector<JobSummary>& jobs,
                                         std::vector<Warning>& skipped) {
  SQLite::Statement& st = db.Prepared(jobColumnsSQL);
  for (int i = 0; i < jobColumnCount; ++i) st.bind(i + 1, 1);
  st.bind(jobColumnCount + 1, static_cast<int64_t>(rowid));
  try {
    LengthLimit limit(conn.getHandle(), static_cast<std::int64_t>(kMaxDocumentBytes));
    if (!st.executeStep()) return true;
  } catch (const SQLite::Exception& e) {
    if (IsTooBig(e.getErrorCode())) return false;
    throw;
  }
  ColumnReader col(st);
  JobSummary job = readJob(col, *tagsDecoder_);
  if (col.error()) {
    skipped.push_back(skippedRow(job, col));
  } else {
    jobs.push_back(std::move(job));
  }
  return true;
}

Status JobListReader::readRow(ReadOnlyDB& db, SQLite::Database& conn, PageWatch::Noting& noting,
                              std::int64_t rowid, std::vector<JobSummary>& jobs,
                              std::vector<Warning>& skipped,
                              std::map<std::int64_t, KeptRow>& keptRows) {
  // The row's own pages: with no statement holding a page, every page it
  // is read from comes through the file layer from here on, even one an
  // earlier row or the choice of rows read already.
  db.ResetStatements();
  const std::size_t mark = noting.Mark();
  // Opened for this row alone: an open handle would keep its row's page.
  ValueBlobs blobs(conn.getHandle(), "jobs");
  Probe probe;
  probe.types.reserve(jobColumnCount);
  probe.bytes.reserve(jobColumnCount);
  {
    SQLite::Statement& st = db.Prepared(jobProbeSQL);
    st.bind(1, static_cast<int64_t>(rowid));
    if (!st.executeStep()) return Status();
    for (int i = 0; i < jobColumnCount; ++i) probe.types.push_back(*st.getColumn(i).getText());
    for (int i = 0; i < probeKeys; ++i) {
      SQLite::Column c = st.getColumn(jobColumnCount + i);
      probe.keys.push_back(c.isNull() ? std::nullopt : std::optional(c.getString()));
    }
    for (int i = 0; i < probeNumbers; ++i) {
      SQLite::Column c = st.getColumn(jobColumnCount + probeKeys + i);
      probe.numbers.push_back(c.isNull() ? std::nullopt : std::optional(c.getInt64()));
    }
  }
  bool oversized = false;
  for (int i = 0; i < jobColumnCount; ++i) {
    std::int64_t bytes = -1;
    if (probe.types[i] == 't' || probe.types[i] == 'b') {
      auto sized = blobs.Bytes(jobColumns[i].name, rowid);
      if (!sized) return sized.error();
      bytes = *sized;
    }
    probe.bytes.push_back(bytes);
    oversized = oversized || bytes > static_cast<std::int64_t>(kMaxDocumentBytes);
  }
  if (oversized) {
    auto it = keptRows_.find(rowid);
    if (it != keptRows_.end() && it->second.probe == probe) {
      noting.Also(it->second.pages);
      if (it->second.job) {
        jobs.push_back(*it->second.job);
      } else {
        skipped.push_back(it->second.skipped);
      }
      keptRows.insert(*it);
      return Status();
    }
  }

  SQLite::Statement& st = db.Prepared(jobColumnsSQL);
  for (int i = 0; i < jobColumnCount; ++i) {
    st.bind(i + 1, probe.bytes[i] > static_cast<std::int64_t>(kMaxDocumentBytes) ? 0 : 1);
  }
  st.bind(jobColumnCount + 1, static_cast<int64_t>(rowid));
  if (!st.executeStep()) return Status();
  ColumnReader col(st);
  for (int i = 0; i < jobColumnCount; ++i) {
    if (probe.bytes[i] <= static_cast<std::int64_t>(kMaxDocumentBytes)) continue;
    std::string prefix;
    if (jobColumns[i].kind == JobColumnKind::Text) {
      if (utf8_) {
        auto read = blobs.Prefix(jobColumns[i].name, rowid, kMaxTextBytes + 1);
        if (!read) return read.error();
        prefix = std::move(*read);
      } else {
        // The bytes are not UTF-8; the cut alone still shows there was more.
        prefix = std::string(kCutMark);
      }
    }
    col.SetOversized(i, probe.bytes[i], std::move(prefix));
  }
  JobSummary job = readJob(col, *tagsDecoder_);
  std::optional<JobSummary> kept;
  Warning why;
  if (col.error()) {
    why = skippedRow(job, col);
    skipped.push_back(why);
  } else {
    kept = job;
    jobs.push_back(std::move(job));
  }
  if (!oversized) return Status();
  if (auto pages = noting.PagesSince(mark)) {
    keptRows.emplace(rowid,
                     KeptRow{std::move(probe), std::move(kept), std::move(why), std::move(*pages)});
  }
  return Status();
}

Status JobListReader::readPlain(ReadOnlyDB& db, std::int64_t limit, std::vector<JobSummary>& jobs,
                                std::vector<Warning>& skipped) {
  SQLite::Statement& st = db.Prepared(jobsSQL);
  st.bind(1, static_cast<int64_t>(limit));
  while (st.executeStep()) {
    ColumnReader col(st);
    JobSummary job = readJob(col, *tagsDecoder_);
    if (col.error()) {
      skipped.push_back(skippedRow(job, col));
      continue;
    }
    jobs.push_back(std::move(job));
  }
  return Status();
}

}  // namespace orvik::monitor
