/*
 * Tells whether a running job has gone quiet for longer than its own rhythm allows. Times, newest
 * first, become clock ticks capped at now, and the median gap between neighbours is the rhythm.
 * quietBeyond compares the quiet since the last sign of life with the larger of stallFloor and
 * stallFactor gaps. The public functions differ only in which times feed the gap and the last sign
 * of life.
 */
#include "monitor/model/stall.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "base/rfc3339.h"

namespace orvik::monitor {

namespace {

// Differences are taken in 128 bits: times near the ends of the clock's
// range (saturated far-off years) would overflow them in 64.
__extension__ typedef __int128 Ticks;

// A time later than now counts as now, so a clock ahead of this machine gives no negative quiet.
Ticks ticksOf(WallTime t, WallTime now) {
  return static_cast<Ticks>(std::min(t, now).time_since_epoch().count());
}

Ticks ticksOf(std::chrono::nanoseconds d) {
  return static_cast<Ticks>(std::chrono::duration_cast<WallTime::duration>(d).count());
}

// Negative spans become zero, and a span past what nanoseconds hold returns nanoseconds::max
// instead of overflowing in the cast.
std::chrono::nanoseconds toDuration(Ticks t) {
  const Ticks most = std::numeric_limits<WallTime::rep>::max();
  const WallTime::duration d(static_cast<WallTime::rep>(std::clamp<Ticks>(t, 0, most)));
  if (d >= std::chrono::duration_cast<WallTime::duration>(std::chrono::nanoseconds::max())) {
    return std::chrono::nanoseconds::max();
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d);
}

std::optional<Ticks> typicalGap(const std::vector<WallTime>& newestFirst, WallTime now) {
  if (newestFirst.size() < 2) return std::nullopt;
  std::vector<Ticks> gaps;
  gaps.reserve(newestFirst.size() - 1);
  for (std::size_t i = 0; i + 1 < newestFirst.size(); ++i) {
    const Ticks gap = ticksOf(newestFirst[i], now) - ticksOf(newestFirst[i + 1], now);
    // Times out of order give a zero gap, not a negative one.
    gaps.push_back(std::max<Ticks>(gap, 0));
  }
  // The median: one long pause (a job that waited and resumed) or a burst of
  // events at one instant does not set the rhythm.
  auto mid = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
  // With an even count this takes the upper of the two middle gaps; gaps of 5s, 5s and 300s give
  // 5s.
  std::nth_element(gaps.begin(), mid, gaps.end());
  return *mid;
}

// Quiet since `last` beyond the bound the gap sets.
std::optional<std::chrono::nanoseconds> quietBeyond(Ticks gap, WallTime last, WallTime now) {
  const Ticks quiet = ticksOf(now, now) - ticksOf(last, now);
  // With a 5s gap the bound is max(120s, 50s) = 120s; with a 60s gap it is 600s.
  const Ticks bound = std::max<Ticks>(ticksOf(stallFloor), stallFactor * gap);
  if (quiet <= bound) return std::nullopt;
  return toDuration(quiet);
}

std::optional<WallTime> startOf(const JobSummary& job) {
  // started_at comes before created_at; an empty or unparsable text falls through to the next.
  for (const std::string* text : {&job.StartedAt, &job.CreatedAt}) {
    if (text->empty()) continue;
    if (const std::optional<Instant> at = ParseRFC3339(*text)) return at->TimePoint();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::chrono::nanoseconds> typicalInterval(const std::vector<WallTime>& newestFirst,
                                                        WallTime now) {
  const auto gap = typicalGap(newestFirst, now);
  if (!gap) return std::nullopt;
  return toDuration(*gap);
}

std::optional<std::chrono::nanoseconds> quietBeyondRhythm(const std::vector<WallTime>& newestFirst,
                                                          WallTime now) {
  const auto gap = typicalGap(newestFirst, now);
  if (!gap) return std::nullopt;
  return quietBeyond(*gap, newestFirst.front(), now);
}

std::vector<WallTime> signsOfLife(const JobSummary& job) {
  std::vector<WallTime> out = job.RecentEventTimes;
  if (out.size() < 2) {
    const std::optional<WallTime> start = startOf(job);
    // The start goes last, as the oldest time, only when it is not later than the oldest event,
    // which keeps the order newest first.
    if (start && (out.empty() || *start <= out.back())) out.push_back(*start);
  }
  if (job.LogWrittenAt && (out.empty() || *job.LogWrittenAt > out.front())) {
    out.insert(out.begin(), *job.LogWrittenAt);
  }
  return out;
}

std::optional<std::chrono::nanoseconds> stalledFor(const JobSummary& job, WallTime now) {
  if (job.Status != "running") return std::nullopt;
  if (job.RecentEventTimes.size() < 2) return quietBeyondRhythm(signsOfLife(job), now);
  // The events' own rhythm; newer output only moves the last sign of life.
  const auto gap = typicalGap(job.RecentEventTimes, now);
  WallTime last = job.RecentEventTimes.front();
  if (job.LogWrittenAt && *job.LogWrittenAt > last) last = *job.LogWrittenAt;
  return quietBeyond(*gap, last, now);
}

int stalledCount(const std::vector<JobSummary>& jobs, WallTime now) {
  return static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [now](const JobSummary& j) {
    return stalledFor(j, now).has_value();
  }));
}

}  // namespace orvik::monitor
