#pragma once
// The statements a refresh pass runs on the job database. Kept apart so that
// the benchmarks step exactly the same statements with the bare SQLite API.

namespace orvik::monitor {

// Running and orphaned jobs first, then the rest; newest first within each.
// The event counts are not read here: a correlated count walks every event
// of every listed job on every pass (see event_counts.h).
inline constexpr const char* jobsSQL =
    "SELECT j.job_id, j.name, j.command, j.status, j.pid, j.worker_pid, j.stop_requested_at, "
    "j.created_at, j.updated_at, j.exit_code, j.started_at, j.ended_at, j.tags_json, j.notes, "
    "j.run_json, j.stdout_path, j.stderr_path, j.events_path "
    "FROM jobs j "
    "ORDER BY CASE WHEN j.status IN ('running', 'orphaned') THEN 0 ELSE 1 END, "
    "j.updated_at DESC, j.created_at DESC "
    "LIMIT ?";

// The job query as the counts used to be read, with a correlated count per
// job: what the kept counts must agree with, for tests and benchmarks.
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

// A job's lowest and highest seq: two index probes on (job_id, seq). A single
// MIN and MAX in one SELECT would scan the job.
inline constexpr const char* seqBoundsSQL =
    "SELECT (SELECT MIN(seq) FROM events WHERE job_id = ?1), "
    "(SELECT MAX(seq) FROM events WHERE job_id = ?1)";

// One step of a recount: up to ?3 rows above the cursor ?2, their number and
// the highest seq among them.
inline constexpr const char* countChunkSQL =
    "SELECT COUNT(*), MAX(seq) FROM "
    "(SELECT seq FROM events WHERE job_id = ?1 AND seq > ?2 ORDER BY seq LIMIT ?3)";

// Rows of a job without a seq: no range reaches them, but they are events.
inline constexpr const char* countNullSeqSQL =
    "SELECT COUNT(*) FROM events WHERE job_id = ?1 AND seq IS NULL";

inline constexpr const char* eventsSQL =
    "SELECT event_id, job_id, seq, type, level, message, data_json, source, created_at "
    "FROM events WHERE job_id = ? AND seq > ? ORDER BY seq ASC LIMIT ?";

}  // namespace orvik::monitor
