#pragma once
// When the newest events of each running job were written: what tells a job
// that hangs (still "running", no longer writing) from a healthy one.

#include <vector>

#include "monitor/records/records.h"
#include "state/read_only_db.h"

namespace orvik::monitor {

// Events read per job: enough gaps for a median that one pause does not move.
inline constexpr int recentEventSample = 9;

// The created_at of a job's newest events by seq, walking the (job_id, seq)
// index backwards. A stamp longer than any RFC 3339 text is not one; the cap
// keeps a huge field from being copied at all.
inline constexpr const char* newestStampsSQL =
    "SELECT substr(created_at, 1, 64) FROM events "
    "WHERE job_id = ?1 AND seq IS NOT NULL ORDER BY seq DESC LIMIT ?2";

// Fills RecentEventTimes of every running job of the database in jobs (remote
// shadows are left alone) with the created_at of its newest events by seq:
// one backward range over the (job_id, seq) index per job, so the cost does
// not grow with the job's history. Must run inside a run of db, in the job
// query's snapshot. A database that cannot answer (no such column, a stamp
// that is not a time) leaves the times empty rather than failing the pass:
// they only decide whether a job is called stalled.
void ReadRecentEventTimes(ReadOnlyDB& db, std::vector<JobSummary>& jobs);

}  // namespace orvik::monitor
