#include "monitor/sources/job_list.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/cpu_time.h"
#include "base/text_cap.h"
#include "json/json.h"
#include "monitor/sources/job_columns.h"
#include "monitor/sources/queries.h"
#include "state/column_reader.h"
#include "state/length_limit.h"
#include "state/stored_value.h"

namespace orvik::monitor {

namespace {

// The probe's columns after the types: the rewrite keys, then the integers.
constexpr int probeKeys = static_cast<int>(std::count_if(
    std::begin(jobColumns), std::end(jobColumns), [](const JobColumn& c) { return c.rewriteKey; }));
constexpr int probeNumbers = static_cast<int>(
    std::count_if(std::begin(jobColumns), std::end(jobColumns),
                  [](const JobColumn& c) { return c.kind == JobColumnKind::Integer; }));

// Past this many distinct statuses, reading each one's newest jobs costs
// more than a scan.
constexpr int maxStatuses = 64;

// Rows added since the last scan that a pass merges, as a multiple of the
// limit; past that, the scan runs again.
constexpr std::int64_t maxAddedPerLimit = 4;

// The least time between two scans, whatever a scan cost.
constexpr auto minScanGap = std::chrono::milliseconds(1);

std::vector<std::int64_t> rowids(SQLite::Statement& st) {
  std::vector<std::int64_t> out;
  while (st.executeStep()) out.push_back(st.getColumn(0).getInt64());
  return out;
}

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

std::string jsonArray(const std::vector<std::int64_t>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(ids[i]);
  }
  out += ']';
  return out;
}

// The candidates in list order, the first limit of them.
std::vector<std::int64_t> inListOrder(ReadOnlyDB& db, std::vector<std::int64_t> candidates,
                                      std::int64_t limit) {
  if (candidates.empty()) return candidates;
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  SQLite::Statement& st = db.Prepared(jobOrderOfSQL);
  st.bind(1, jsonArray(candidates));
  st.bind(2, static_cast<int64_t>(limit));
  return rowids(st);
}

std::int64_t pragmaValue(ReadOnlyDB& db, const char* sql) {
  SQLite::Statement& st = db.Prepared(sql);
  st.executeStep();
  const std::int64_t value = st.getColumn(0).getInt64();
  st.reset();
  return value;
}

}  // namespace

void JobListReader::adopt(ReadOnlyDB& db) {
  std::weak_ptr<ReadOnlyDB> self = db.weak_from_this();
  const bool same = !conn_.owner_before(self) && !self.owner_before(conn_) && !conn_.expired();
  if (same) return;
  *this = JobListReader();
  conn_ = std::move(self);
}

Status JobListReader::Read(ReadOnlyDB& db, SQLite::Database& conn, std::int64_t limit,
                           Clock::time_point now, std::vector<JobSummary>& jobs,
                           std::int64_t& skipped, std::vector<Warning>* skippedRows) {
  adopt(db);
  // Changes whenever another connection commits: while it stands, the list
  // of the last read is the list, unless that list still waits for a scan.
  pages_.Before(conn.getHandle());
  const std::int64_t version = pragmaValue(db, "PRAGMA data_version");
  const bool waitsForScan = keptFromCandidates_ && now >= nextScan_;
  const bool sameAsked = dataVersion_ && keptLimit_ == limit && !waitsForScan;
  auto keepList = [&](Choice choice) {
    dataVersion_ = version;
    jobs = keptJobs_;
    skipped = static_cast<std::int64_t>(keptSkipped_.size());
    if (skippedRows != nullptr) *skippedRows = keptSkipped_;
    lastChoice_ = choice;
    return Status();
  };
  if (sameAsked && dataVersion_ == version) return keepList(Choice::Kept);
  const std::int64_t schema = pragmaValue(db, "PRAGMA schema_version");
  // Another commit, but none that wrote a page the last read read: the
  // same statements would read the same bytes and list the same jobs.
  // Asked on every such pass, so that the watch counts every commit.
  const bool unwritten = pages_.Unchanged(conn.getHandle());
  // A row kept for its oversized value stays only while the commits since
  // wrote none of its pages: a same-size edit leaves its probe as it was.
  std::erase_if(keptRows_, [&](const auto& row) { return !pages_.Unwritten(row.second.pages); });
  if (sameAsked && unwritten && schemaVersion_ == schema) return keepList(Choice::Unwritten);
  PageWatch::Noting noting(pages_, conn.getHandle());
  if (schemaVersion_ != schema) {
    learnSchema(db, conn);
    schemaVersion_ = schema;
    scanRows_.reset();
    keptRows_.clear();
  }

  std::vector<JobSummary> out;
  std::vector<Warning> bad;
  if (!byRowid_) {
    lastChoice_ = Choice::Plain;
    if (Status s = readPlain(db, limit, out, bad); !s) return s;
  } else if (limit > 0) {
    auto rows = chooseRows(db, limit, now);
    if (!rows) return rows.error();
    std::map<std::int64_t, KeptRow> kept;
    for (std::int64_t rowid : *rows) {
      auto whole = readSmallRow(db, conn, rowid, out, bad);
      if (!whole) return whole.error();
      if (*whole) continue;
      if (Status s = readRow(db, conn, noting, rowid, out, bad, kept); !s) return s;
    }
    keptRows_ = std::move(kept);
  }
  noting.Keep();
  dataVersion_ = version;
  keptLimit_ = limit;
  keptJobs_ = out;
  keptSkipped_ = bad;
  keptFromCandidates_ = lastChoice_ == Choice::Candidates;
  jobs = std::move(out);
  skipped = static_cast<std::int64_t>(bad.size());
  if (skippedRows != nullptr) *skippedRows = std::move(bad);
  return Status();
}

void JobListReader::learnSchema(ReadOnlyDB& db, SQLite::Database& conn) {
  byRowid_ = false;
  statusIndex_ = false;
  {
    SQLite::Statement& kind = db.Prepared(jobsKindSQL);
    if (!kind.executeStep() || kind.getColumn(0).getString() != "table") return;
  }
  try {
    // A WITHOUT ROWID table has no rowid to name.
    SQLite::Statement probe(conn, jobsRowidSQL);
  } catch (const SQLite::Exception&) {
    return;
  }
  byRowid_ = true;
  {
    SQLite::Statement enc(conn, "PRAGMA encoding");
    utf8_ = enc.executeStep() && enc.getColumn(0).getString() == "UTF-8";
  }
  // SQLite's order of the times is ours to follow only where it compares
  // their bytes: UTF-8 texts of the default collation.
  sortsHere_ = utf8_;
  for (const char* column : {"updated_at", "created_at"}) {
    const char* collation = nullptr;
    const int rc = sqlite3_table_column_metadata(conn.getHandle(), "main", "jobs", column, nullptr,
                                                 &collation, nullptr, nullptr, nullptr);
    sortsHere_ = sortsHere_ && rc == SQLITE_OK && collation != nullptr &&
                 sqlite3_stricmp(collation, "BINARY") == 0;
  }
  // Whether an index serves the order within one status: SQLite's own plan
  // for the walk, which searches an index by status and sorts nothing.
  SQLite::Statement plan(conn, std::string("EXPLAIN QUERY PLAN ") + statusNewestSQL);
  bool searches = false;
  bool sorts = false;
  while (plan.executeStep()) {
    const std::string detail = plan.getColumn(3).getString();
    searches =
        searches || (detail.starts_with("SEARCH") && detail.find("INDEX") != std::string::npos &&
                     detail.find("(status=?") != std::string::npos);
    sorts = sorts || detail.find("TEMP B-TREE") != std::string::npos;
  }
  statusIndex_ = searches && !sorts;
}

Result<std::vector<std::int64_t>> JobListReader::chooseRows(ReadOnlyDB& db, std::int64_t limit,
                                                            Clock::time_point now) {
  if (statusIndex_) {
    auto byStatus = newestByStatus(db, limit);
    if (!byStatus) return byStatus.error();
    if (*byStatus) {
      lastChoice_ = Choice::ByStatus;
      std::vector<Candidate>& candidates = **byStatus;
      if (sortsHere_) return sortCandidates(std::move(candidates), limit);
      std::vector<std::int64_t> ids;
      ids.reserve(candidates.size());
      for (const Candidate& c : candidates) ids.push_back(c.rowid);
      return inListOrder(db, std::move(ids), limit);
    }
  }
  return scanOrCandidates(db, limit, now);
}

Result<std::optional<std::vector<JobListReader::Candidate>>> JobListReader::newestByStatus(
    ReadOnlyDB& db, std::int64_t limit) {
  std::vector<StoredValue> statuses;
  {
    SQLite::Statement& st = db.Prepared(nullStatusSQL);
    if (st.executeStep() && st.getColumn(0).getInt64() != 0) statuses.emplace_back();
  }
  {
    SQLite::Statement& st = db.Prepared(firstStatusSQL);
    if (st.executeStep()) statuses.emplace_back(st.getColumn(0));
  }
  while (!statuses.empty() && !statuses.back().IsNull()) {
    if (static_cast<int>(statuses.size()) > maxStatuses) {
      return std::optional<std::vector<Candidate>>();
    }
    SQLite::Statement& st = db.Prepared(nextStatusSQL);
    statuses.back().BindTo(st, 1);
    if (!st.executeStep()) break;
    statuses.emplace_back(st.getColumn(0));
  }
  std::vector<Candidate> candidates;
  for (const StoredValue& status : statuses) {
    const std::size_t first = candidates.size();
    SQLite::Statement& newest = db.Prepared(statusNewestSQL);
    status.BindTo(newest, 1);
    newest.bind(2, static_cast<int64_t>(limit));
    collectCandidates(newest, candidates);
    if (static_cast<std::int64_t>(candidates.size() - first) < limit) continue;
    // As many as the limit: the jobs tied with the last of them may come
    // before it in the list, so they are candidates too; with NULL times
    // among the newest, all of the status's jobs are.
    const StoredValue boundary = candidates.back().updatedAt;
    if (boundary.IsNull()) {
      candidates.resize(first);
      SQLite::Statement& st = db.Prepared(statusAllSQL);
      status.BindTo(st, 1);
      collectCandidates(st, candidates);
      continue;
    }
    std::vector<std::int64_t> newestRows;
    newestRows.reserve(candidates.size() - first);
    for (std::size_t i = first; i < candidates.size(); ++i) {
      newestRows.push_back(candidates[i].rowid);
    }
    std::sort(newestRows.begin(), newestRows.end());
    std::vector<Candidate> tied;
    SQLite::Statement& st = db.Prepared(statusTiedSQL);
    status.BindTo(st, 1);
    boundary.BindTo(st, 2);
    collectCandidates(st, tied);
    for (Candidate& c : tied) {
      if (!std::binary_search(newestRows.begin(), newestRows.end(), c.rowid)) {
        candidates.push_back(std::move(c));
      }
    }
  }
  return std::optional<std::vector<Candidate>>(std::move(candidates));
}

void JobListReader::collectCandidates(SQLite::Statement& st, std::vector<Candidate>& out) {
  while (st.executeStep()) {
    Candidate c;
    c.rowid = st.getColumn(0).getInt64();
    c.group = st.getColumn(1).getInt();
    c.updatedAt = StoredValue(st.getColumn(2));
    c.createdAt = StoredValue(st.getColumn(3));
    out.push_back(std::move(c));
  }
}

std::vector<std::int64_t> JobListReader::sortCandidates(std::vector<Candidate> candidates,
                                                        std::int64_t limit) {
  auto before = [](const Candidate& a, const Candidate& b) {
    if (a.group != b.group) return a.group < b.group;
    // Newest first: the later value sorts first.
    if (int c = CompareStored(a.updatedAt, b.updatedAt); c != 0) return c > 0;
    if (int c = CompareStored(a.createdAt, b.createdAt); c != 0) return c > 0;
    return a.rowid < b.rowid;
  };
  const auto keep = std::min<std::size_t>(candidates.size(), static_cast<std::size_t>(limit));
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep),
                    candidates.end(), before);
  std::vector<std::int64_t> ids;
  ids.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) ids.push_back(candidates[i].rowid);
  return ids;
}

Result<std::vector<std::int64_t>> JobListReader::scanOrCandidates(ReadOnlyDB& db,
                                                                  std::int64_t limit,
                                                                  Clock::time_point now) {
  if (scanRows_ && scanLimit_ == limit && now < nextScan_) {
    const std::int64_t maxAdded = limit * maxAddedPerLimit;
    SQLite::Statement& st = db.Prepared(jobsAfterSQL);
    st.bind(1, static_cast<int64_t>(scanMaxRowid_));
    st.bind(2, static_cast<int64_t>(maxAdded + 1));
    std::vector<std::int64_t> candidates = rowids(st);
    if (static_cast<std::int64_t>(candidates.size()) <= maxAdded) {
      candidates.insert(candidates.end(), scanRows_->begin(), scanRows_->end());
      lastChoice_ = Choice::Candidates;
      return inListOrder(db, std::move(candidates), limit);
    }
  }
  const std::chrono::nanoseconds start = ThreadCPUTime();
  SQLite::Statement& scan = db.Prepared(jobOrderScanSQL);
  scan.bind(1, static_cast<int64_t>(limit));
  std::vector<std::int64_t> rows = rowids(scan);
  SQLite::Statement& max = db.Prepared(jobsMaxRowidSQL);
  scanMaxRowid_ = max.executeStep() && !max.getColumn(0).isNull() ? max.getColumn(0).getInt64() : 0;
  const std::chrono::nanoseconds cost = ThreadCPUTime() - start;
  scanRows_ = rows;
  scanLimit_ = limit;
  nextScan_ =
      now + std::max<Clock::duration>(
                minScanGap, std::chrono::duration_cast<Clock::duration>(cost * scanCostFactor));
  lastChoice_ = Choice::Scan;
  return rows;
}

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
