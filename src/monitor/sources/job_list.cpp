#include "monitor/sources/job_list.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <string>
#include <utility>

#include "monitor/sources/queries.h"

// What the reader keeps and when it reads again, and what it learns of the
// schema; which rows it lists is in job_list_choice.cpp, how it reads one in
// job_list_rows.cpp.

namespace orvik::monitor {

namespace {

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

}  // namespace orvik::monitor
