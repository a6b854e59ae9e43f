#pragma once
// The lower area of the frame: the event table or the log tail of the
// selected job, the slowest finished runs, or a hint about the keys that open
// them. The three tables share one scroll pane that shows the newest lines
// and scrolls back from the bottom by the model's lowerScroll.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"
#include "monitor/records/records.h"

namespace orvik::monitor {

// One row of the slowest-runs ranking.
struct ranked {
  JobSummary job;
  double seconds = 0;
  std::string updated;  // UpdatedAt, the tie-break
};

// The open pane (warnings, events, logs, then slowest runs), else the hint
// panel.
std::string renderLower(const Model& m, const rect& r);

std::string renderEvents(const Model& m, const rect& r);
std::string renderSlowest(const Model& m, const rect& r);

// One table line per event for an inner width w: time, sequence, type,
// level, message, data. No lines when w leaves under 12 columns for message
// and data.
std::vector<std::string> eventLines(const std::vector<Event>& events, int w);

// The framed lines, showing the last r.h - 2 of them moved back by a clamped
// copy of lowerScroll; "(no entries)" when nothing is visible.
std::string renderScrollPane(const Model& m, std::string_view title,
                             const std::vector<std::string>& lines, const rect& r);

// At most n finished local runs, slowest first; equal run times put the later
// UpdatedAt first.
std::vector<JobSummary> slowestJobs(const Model& m, int n);

}  // namespace orvik::monitor
