#include "monitor/model/stall.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace orvik::monitor {

namespace {

// Differences are taken in 128 bits: times near the ends of the clock's
// range (saturated far-off years) would overflow them in 64.
__extension__ typedef __int128 Ticks;

Ticks ticksOf(WallTime t, WallTime now) {
  return static_cast<Ticks>(std::min(t, now).time_since_epoch().count());
}

Ticks ticksOf(std::chrono::nanoseconds d) {
  return static_cast<Ticks>(std::chrono::duration_cast<WallTime::duration>(d).count());
}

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
    gaps.push_back(std::max<Ticks>(gap, 0));
  }
  // The median: one long pause (a job that waited and resumed) or a burst of
  // events at one instant does not set the rhythm.
  auto mid = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
  std::nth_element(gaps.begin(), mid, gaps.end());
  return *mid;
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
  const Ticks quiet = ticksOf(now, now) - ticksOf(newestFirst.front(), now);
  const Ticks bound = std::max<Ticks>(ticksOf(stallFloor), stallFactor * *gap);
  if (quiet <= bound) return std::nullopt;
  return toDuration(quiet);
}

std::optional<std::chrono::nanoseconds> stalledFor(const JobSummary& job, WallTime now) {
  if (job.Status != "running") return std::nullopt;
  return quietBeyondRhythm(job.RecentEventTimes, now);
}

int stalledCount(const std::vector<JobSummary>& jobs, WallTime now) {
  return static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [now](const JobSummary& j) {
    return stalledFor(j, now).has_value();
  }));
}

}  // namespace orvik::monitor
