#pragma once
// The summary header: job counts by status, what needs attention, totals,
// the oldest running job, and the state of the data source.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"
#include "tui/color.h"

namespace orvik::monitor {

// The job list tallied by exact status; each job counts once.
struct summaryCounts {
  int running = 0;
  int completed = 0;
  int failed = 0;
  int cancelled = 0;
  int orphaned = 0;
  int other = 0;  // any other status, "" included
  std::int64_t events = 0;
  bool eventsPartial = false;  // some job's events are still being counted
};

summaryCounts summary(const Model& m);
// Failed and orphaned jobs, plus running jobs with progress in [0, 100).
int attentionCount(const Model& m);
// The largest positive age among running jobs' CreatedAt, 0 when none.
std::chrono::nanoseconds oldestRunningAge(const Model& m);
// now minus the RFC 3339 instant ts; 0 when unreadable or in the future.
std::chrono::nanoseconds ageOf(std::string_view ts, std::chrono::system_clock::time_point now);
// "0s" for d <= 0, "%dm%02ds" below an hour, "%dh%02dm" from an hour on.
std::string formatAge(std::chrono::nanoseconds d);
// formatAge of seconds × 1e9 nanoseconds truncated, for any span between two
// timestamps, including those beyond the 64-bit nanosecond range.
std::string formatAgeOfSeconds(double seconds);
// "label count" in the colour, or "label 0" faint and uncoloured.
std::string statusBadge(std::string_view label, int count, tui::Color colour);

// The framed header panel.
std::string renderSummaryHeader(const Model& m, const rect& r);

// The model's clock; every age on screen is measured against it.
std::chrono::system_clock::time_point nowOf(const Model& m);

}  // namespace orvik::monitor
