#pragma once
// The statements a refresh pass runs on the job database. Kept apart so that
// the benchmarks step exactly the same statements with the bare SQLite API.

namespace orvik::monitor {

// Running and orphaned jobs first, then the rest; newest first within each.
inline constexpr const char* jobsSQL =
    "SELECT j.job_id, j.name, j.command, j.status, j.pid, j.worker_pid, j.stop_requested_at, "
    "j.created_at, j.updated_at, j.exit_code, j.started_at, j.ended_at, j.tags_json, j.notes, "
    "j.run_json, j.stdout_path, j.stderr_path, j.events_path, "
    "(SELECT COUNT(*) FROM events e WHERE e.job_id = j.job_id) AS event_count "
    "FROM jobs j "
    "ORDER BY CASE WHEN j.status IN ('running', 'orphaned') THEN 0 ELSE 1 END, "
    "j.updated_at DESC, j.created_at DESC "
    "LIMIT ?";

inline constexpr const char* eventsSQL =
    "SELECT event_id, job_id, seq, type, level, message, data_json, source, created_at "
    "FROM events WHERE job_id = ? AND seq > ? ORDER BY seq ASC LIMIT ?";

}  // namespace orvik::monitor
