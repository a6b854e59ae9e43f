#pragma once
// The statements a refresh pass runs on the job database. Kept apart so that
// the benchmarks step exactly the same statements with the bare SQLite API.

#include "base/text_cap.h"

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

// Running and orphaned jobs first, then the rest; newest first within each.
// The event counts are not read here: a correlated count walks every event
// of every listed job on every pass (see event_counts.h).
inline constexpr const char* jobsSQL =
    "SELECT " ORVIK_TEXT("j.", "job_id") ", " ORVIK_TEXT("j.", "name") ", "
    ORVIK_TEXT("j.", "command") ", " ORVIK_TEXT("j.", "status") ", j.pid, j.worker_pid, "
    ORVIK_TEXT("j.", "stop_requested_at") ", " ORVIK_TEXT("j.", "created_at") ", "
    ORVIK_TEXT("j.", "updated_at") ", j.exit_code, " ORVIK_TEXT("j.", "started_at") ", "
    ORVIK_TEXT("j.", "ended_at") ", " ORVIK_DOCUMENT("j.", "tags_json") ", "
    ORVIK_TEXT("j.", "notes") ", " ORVIK_DOCUMENT("j.", "run_json") ", "
    ORVIK_TEXT("j.", "stdout_path") ", " ORVIK_TEXT("j.", "stderr_path") ", "
    ORVIK_TEXT("j.", "events_path") " "
    "FROM jobs j "
    "ORDER BY CASE WHEN j.status IN ('running', 'orphaned') THEN 0 ELSE 1 END, "
    "j.updated_at DESC, j.created_at DESC "
    "LIMIT ?";

// The job query with a correlated count per job, which walks every event row
// of every listed job: what the kept counts must agree with, for tests and
// benchmarks.
inline constexpr const char* jobsWithCountsSQL =
    "SELECT j.job_id, (SELECT COUNT(*) FROM events e WHERE e.job_id = j.job_id) "
    "FROM jobs j "
    "ORDER BY CASE WHEN j.status IN ('running', 'orphaned') THEN 0 ELSE 1 END, "
    "j.updated_at DESC, j.created_at DESC "
    "LIMIT ?";

// The rows of a job above the highest seq counted: an index range over the
// new rows alone.
inline constexpr const char* countAboveSQL =
    "SELECT COUNT(*), MAX(seq) FROM events WHERE job_id = ?1 AND seq > ?2";

// The newest row of the table: a new row gets a rowid above every earlier
// one, so while this stays the same nothing was appended anywhere. One
// index probe; fails on a table without rowids (or a view).
inline constexpr const char* newestRowidSQL = "SELECT MAX(rowid) FROM events";

// The jobs of up to ?2 rows appended after the row ?1 (by rowid, a range at
// the end of the table), and how many of those rows were read: when that is
// ?2, there may be more and every job has to be looked at.
inline constexpr const char* appendedJobsSQL =
    "SELECT job_id, COUNT(*) FROM (SELECT job_id FROM events WHERE rowid > ?1 LIMIT ?2) "
    "GROUP BY job_id";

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

#undef ORVIK_TEXT
#undef ORVIK_DOCUMENT

}  // namespace orvik::monitor
