#pragma once
// When a running job has gone quiet. A job that hangs keeps the status
// "running", so the only sign of it is that its events stop coming: its
// newest event grows older than the job's own rhythm allows.
//
// The rhythm is the typical gap between the job's newest events, and a job
// counts as stalled once its newest event is older than the larger of a
// floor and a multiple of that gap. A slow job that writes every few minutes
// is thus given room in proportion, and a fast one is not called stalled for
// a pause of a few seconds.
//
// A job with fewer than two events has no rhythm of its own yet; its start
// (started_at, else created_at) then counts as its first sign of life, so a
// job that started, wrote one event and went quiet is judged by that one
// gap. Output to its log files is a sign of life too, and the newest one
// when it is newer than every event.

#include <chrono>
#include <optional>
#include <vector>

#include "monitor/records/records.h"

namespace orvik::monitor {

using WallTime = std::chrono::system_clock::time_point;

// Never stalled before this much quiet, however fast the job writes.
inline constexpr std::chrono::seconds stallFloor{120};
// Quiet for this many typical gaps counts as stalled.
inline constexpr int stallFactor = 10;

// The median gap between consecutive event times (newest first), each time
// taken as no later than now; nullopt with fewer than two times. A gap that
// runs backwards counts as none.
std::optional<std::chrono::nanoseconds> typicalInterval(const std::vector<WallTime>& newestFirst,
                                                        WallTime now);

// How long the job has been quiet, when that makes it stalled: the time since
// its newest event (a time ahead of now counts as now), once that exceeds
// max(stallFloor, stallFactor × typicalInterval). nullopt when it does not,
// and when there are fewer than two times to judge by.
std::optional<std::chrono::nanoseconds> quietBeyondRhythm(const std::vector<WallTime>& newestFirst,
                                                          WallTime now);

// The times a job showed life, newest first: its newest events, the log
// files' modification time when newer than them, and, with fewer than two
// events, its start.
std::vector<WallTime> signsOfLife(const JobSummary& job);

// The same for a listed job: only a job whose status is "running" can be
// stalled. With two events or more their gaps set the rhythm and the log
// can only make the quiet shorter; with fewer, signsOfLife decides.
std::optional<std::chrono::nanoseconds> stalledFor(const JobSummary& job, WallTime now);

// How many of the jobs are stalled now.
int stalledCount(const std::vector<JobSummary>& jobs, WallTime now);

}  // namespace orvik::monitor
