#pragma once
// The statements a refresh pass runs on the job database. Kept apart so that
// the benchmarks step exactly the same statements with the bare SQLite API.

#include <array>
#include <cstddef>
#include <string>

#include "base/text_cap.h"
#include "monitor/sources/job_columns.h"

namespace orvik::monitor {

// A text column as the select list reads it: one character past the byte
// cap that the column reader applies (base/text_cap.h), so that the reader
// still sees a longer text and marks the cut, while neither the sorter nor
// the row ever carries more. (substr counts characters, and a character is
// at least one byte.) A document column likewise, past its own cap. The
// column keeps its name, which errors quote.
#define ORVIK_TEXT(table, col) "substr(" table col ", 1, 4097) AS " col
#define ORVIK_DOCUMENT(table, col) "substr(" table col ", 1, 65537) AS " col
static_assert(kMaxTextBytes == 4096 && kMaxDocumentBytes == 65536,
              "the select list's limits follow the readers' caps");

// The text of a statement while it is built at compile time. A fixed buffer
// rather than std::string: not every compiler evaluates the standard
// library's string in a constant expression (clang with libstdc++ does not).
class SQLBuilder {
 public:
  constexpr SQLBuilder& operator<<(const char* piece) {
    for (; *piece != '\0'; ++piece) {
      if (size_ == capacity) throw "statement longer than SQLBuilder::capacity";
      text_[size_++] = *piece;
    }
    return *this;
  }
  constexpr bool empty() const { return size_ == 0; }
  constexpr std::size_t size() const { return size_; }
  constexpr char operator[](std::size_t i) const { return text_[i]; }

 private:
  static constexpr std::size_t capacity = 4096;
  char text_[capacity]{};
  std::size_t size_ = 0;
};

// A statement built at compile time, as the text SQLite is handed.
template <SQLBuilder (*build)()>
consteval auto sqlText() {
  constexpr SQLBuilder sql = build();
  std::array<char, sql.size() + 1> out{};
  for (std::size_t i = 0; i < sql.size(); ++i) out[i] = sql[i];
  return out;
}

// The list order: running and orphaned jobs first, then the rest; newest
// first within each; rows equal in all three keys in the order they were
// inserted (rowid, where the table has one), as SQLite's scan and sort give
// them.
#define ORVIK_JOB_ORDER                                                        \
  "ORDER BY CASE WHEN j.status IN ('running', 'orphaned') THEN 0 ELSE 1 END, " \
  "j.updated_at DESC, j.created_at DESC"

// Every column of a job in one statement, each value read whole: for a
// `jobs` without rowids (a view, a WITHOUT ROWID table), where no value can
// be sized before it is read. The event counts are not read here: a
// correlated count walks every event of every listed job on every pass (see
// event_counts.h).
constexpr SQLBuilder buildJobsSQL() {
  SQLBuilder sql;
  sql << "SELECT ";
  for (int i = 0; i < jobColumnCount; ++i) {
    const JobColumn& c = jobColumns[i];
    if (i > 0) sql << ", ";
    if (c.kind == JobColumnKind::Integer) {
      sql << "j." << c.name;
    } else {
      sql << "substr(j." << c.name << ", 1, " << (c.kind == JobColumnKind::Text ? "4097" : "65537")
          << ") AS " << c.name;
    }
  }
  sql << " FROM jobs j " ORVIK_JOB_ORDER " LIMIT ?";
  return sql;
}
inline constexpr auto jobsSQLText = sqlText<&buildJobsSQL>();
inline constexpr const char* jobsSQL = jobsSQLText.data();

// Whether `jobs` is a table with rowids: the job list is read by rowid.
inline constexpr const char* jobsKindSQL =
    "SELECT type FROM main.sqlite_master WHERE type IN ('table', 'view') AND name = 'jobs' "
    "COLLATE NOCASE";
inline constexpr const char* jobsRowidSQL = "SELECT rowid FROM jobs LIMIT 0";

// The first ?1 rows of the list, sort keys and rowid alone: one pass over
// the table, keeping ?1 rows in the sorter.
inline constexpr const char* jobOrderScanSQL =
    "SELECT j.rowid FROM jobs j " ORVIK_JOB_ORDER ", j.rowid LIMIT ?1";
// The same order over the rowids of the JSON array ?1.
inline constexpr const char* jobOrderOfSQL =
    "SELECT j.rowid FROM jobs j WHERE j.rowid IN (SELECT value FROM json_each(?1)) " ORVIK_JOB_ORDER
    ", j.rowid LIMIT ?2";
inline constexpr const char* jobsMaxRowidSQL = "SELECT MAX(rowid) FROM jobs";
// Rows added after the row ?1: a range at the end of the table.
inline constexpr const char* jobsAfterSQL =
    "SELECT rowid FROM jobs WHERE rowid > ?1 ORDER BY rowid LIMIT ?2";

// The distinct statuses, one index probe each where an index on `status`
// leads.
inline constexpr const char* firstStatusSQL =
    "SELECT status FROM jobs WHERE status IS NOT NULL ORDER BY status LIMIT 1";
inline constexpr const char* nextStatusSQL =
    "SELECT status FROM jobs WHERE status > ?1 ORDER BY status LIMIT 1";
inline constexpr const char* nullStatusSQL =
    "SELECT EXISTS (SELECT 1 FROM jobs WHERE status IS NULL)";
// The jobs of status ?1, each with its sort keys: the group of the list
// order, compared as the list's order compares it, and the times. With an
// index on (status, updated_at): the ?2 newest through a backward walk of the
// index, and the jobs updated at ?2 exactly through a search of it.
#define ORVIK_CANDIDATE                                                                       \
  "SELECT rowid, CASE WHEN status IN ('running', 'orphaned') THEN 0 ELSE 1 END, updated_at, " \
  "created_at FROM jobs WHERE status IS ?1"
inline constexpr const char* statusAllSQL = ORVIK_CANDIDATE;
inline constexpr const char* statusNewestSQL = ORVIK_CANDIDATE " ORDER BY updated_at DESC LIMIT ?2";
inline constexpr const char* statusTiedSQL = ORVIK_CANDIDATE " AND updated_at = ?2";
#undef ORVIK_CANDIDATE

// One job's columns without their values: what each holds, and, read whole,
// the small values that tell whether a job was rewritten: the rewrite keys,
// then the integers.
constexpr SQLBuilder buildJobProbeSQL() {
  SQLBuilder sql;
  sql << "SELECT ";
  for (const JobColumn& c : jobColumns) sql << "typeof(" << c.name << "), ";
  bool first = true;
  for (const JobColumn& c : jobColumns) {
    if (!c.rewriteKey) continue;
    sql << (first ? "" : ", ") << "substr(" << c.name << ", 1, 256)";
    first = false;
  }
  for (const JobColumn& c : jobColumns) {
    if (c.kind != JobColumnKind::Integer) continue;
    sql << (first ? "" : ", ") << "CASE WHEN typeof(" << c.name << ") = 'integer' THEN " << c.name
        << " END";
    first = false;
  }
  sql << " FROM jobs WHERE rowid = ?1";
  return sql;
}
inline constexpr auto jobProbeSQLText = sqlText<&buildJobProbeSQL>();
inline constexpr const char* jobProbeSQL = jobProbeSQLText.data();

// One job's columns, in the order of jobsSQL; a column whose flag (one
// parameter per column, in column order) is 0 reads as NULL and its value is
// never loaded. The rowid is the last parameter.
constexpr SQLBuilder buildJobColumnsSQL() {
  SQLBuilder sql;
  sql << "SELECT ";
  for (int i = 0; i < jobColumnCount; ++i) {
    if (i > 0) sql << ", ";
    sql << "CASE WHEN ? THEN " << jobColumns[i].name << " END AS " << jobColumns[i].name;
  }
  sql << " FROM jobs WHERE rowid = ?";
  return sql;
}
inline constexpr auto jobColumnsSQLText = sqlText<&buildJobColumnsSQL>();
inline constexpr const char* jobColumnsSQL = jobColumnsSQLText.data();

// The job query with a correlated count per job, which walks every event row
// of every listed job: what the kept counts must agree with, for tests and
// benchmarks.
inline constexpr const char* jobsWithCountsSQL =
    "SELECT j.job_id, (SELECT COUNT(*) FROM events e WHERE e.job_id = j.job_id) "
    "FROM jobs j " ORVIK_JOB_ORDER " LIMIT ?";

// The rows of a job above the highest seq counted: an index range over the
// new rows alone.
inline constexpr const char* countAboveSQL =
    "SELECT COUNT(*), MAX(seq) FROM events WHERE job_id = ?1 AND seq > ?2";

// The newest row of the table: a new row gets a rowid above every earlier
// one, so while this stays the same nothing was appended anywhere. One
// index probe; fails on a table without rowids (or a view).
inline constexpr const char* newestRowidSQL = "SELECT MAX(rowid) FROM events";

// What the live reads take of a row: its kind (1 metric, 2 progress, 0 any
// other), its stamp, and the data of metric and progress rows only, capped
// as the readers cap it.
#define ORVIK_LIVE_COLUMNS                                             \
  "CASE type WHEN 'metric' THEN 1 WHEN 'progress' THEN 2 ELSE 0 END, " \
  "substr(created_at, 1, 64), "                                        \
  "CASE WHEN type IN ('metric', 'progress') THEN substr(data_json, 1, 65537) END"

// Up to ?2 rows appended after the row ?1 (by rowid, a range at the end of
// the table).
inline constexpr const char* appendedRowsSQL =
    "SELECT job_id, seq, " ORVIK_LIVE_COLUMNS " FROM events WHERE rowid > ?1 LIMIT ?2";

// A job's lowest and highest seq: two index probes on (job_id, seq). A single
// MIN and MAX in one SELECT would scan the job.
inline constexpr const char* seqBoundsSQL =
    "SELECT (SELECT MIN(seq) FROM events WHERE job_id = ?1), "
    "(SELECT MAX(seq) FROM events WHERE job_id = ?1)";

// One step of a recount: the rows with seq in (?2, ?3].
inline constexpr const char* countRangeSQL =
    "SELECT COUNT(*) FROM events WHERE job_id = ?1 AND seq > ?2 AND seq <= ?3";

// Rows of a job without a seq: no range reaches them, but they are events.
inline constexpr const char* countNullSeqSQL =
    "SELECT COUNT(*) FROM events WHERE job_id = ?1 AND seq IS NULL";

inline constexpr const char* eventsSQL =
    "SELECT " ORVIK_TEXT("", "event_id") ", " ORVIK_TEXT("", "job_id") ", seq, "
    ORVIK_TEXT("", "type") ", " ORVIK_TEXT("", "level") ", " ORVIK_TEXT("", "message") ", "
    "data_json, " ORVIK_TEXT("", "source") ", " ORVIK_TEXT("", "created_at") " "
    "FROM events WHERE job_id = ? AND seq > ? ORDER BY seq ASC LIMIT ?";

// The metric and progress rows of a job with seq in [?2, ?3], oldest first,
// at most ?4: a range over the (job_id, seq) index, for a stretch of a
// series read again.
inline constexpr const char* detailEventsSQL =
    "SELECT " ORVIK_TEXT("", "event_id") ", " ORVIK_TEXT("", "job_id") ", seq, "
    ORVIK_TEXT("", "type") ", " ORVIK_TEXT("", "level") ", " ORVIK_TEXT("", "message") ", "
    "data_json, " ORVIK_TEXT("", "source") ", " ORVIK_TEXT("", "created_at") " "
    "FROM events WHERE job_id = ?1 AND seq >= ?2 AND seq <= ?3 "
    "AND type IN ('metric', 'progress') ORDER BY seq ASC LIMIT ?4";

// The newest rows of a job above seq ?2, newest first, at most ?3: a
// backward range over the (job_id, seq) index that is empty, one probe, while
// the job writes nothing. Every row carries its stamp (the newest ones tell a
// job that hangs); only metric and progress rows carry their data.
inline constexpr const char* liveEventsSQL =
    "SELECT seq, " ORVIK_LIVE_COLUMNS
    " "
    "FROM events WHERE job_id = ?1 AND seq > ?2 ORDER BY seq DESC LIMIT ?3";
#undef ORVIK_LIVE_COLUMNS
// The newest progress row of a job with seq in (?2, ?3): a backward range
// over the index, as wide as the caller bounds it.
inline constexpr const char* liveProgressSQL =
    "SELECT seq, 2, substr(created_at, 1, 64), substr(data_json, 1, 65537) FROM events "
    "WHERE job_id = ?1 AND seq > ?2 AND seq < ?3 AND type = 'progress' ORDER BY seq DESC LIMIT 1";

#undef ORVIK_TEXT
#undef ORVIK_DOCUMENT
#undef ORVIK_JOB_ORDER

}  // namespace orvik::monitor
