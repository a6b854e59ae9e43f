#pragma once
// When the newest events of each running job were written: what tells a job
// that hangs (still "running", no longer writing) from a healthy one.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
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

// The created_at of a job's newest recentEventSample events by seq, newest
// first, as times; a stamp that is not a time is nullopt. One backward range
// over the (job_id, seq) index, so the cost does not grow with the job's
// history. Must run inside a run of db. Throws SQLite::Exception when the
// database cannot answer (no such column): the caller leaves the times
// unknown, since they only decide whether a job is called stalled.
std::vector<std::optional<std::chrono::system_clock::time_point>> ReadNewestStamps(
    ReadOnlyDB& db, const std::string& jobID);

// A stamp as the service writes it (RFC 3339), or nullopt.
std::optional<std::chrono::system_clock::time_point> StampTime(std::string_view text);

}  // namespace orvik::monitor
