#pragma once
// The title line in a chart's top border: the metric name, a legend of the
// drawn jobs in their line colours, and the selected job's latest visible
// value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "monitor/model/model.h"
#include "monitor/records/records.h"
#include "monitor/view/charts.h"

namespace orvik::monitor {

// One styled line, cut to width display columns when width > 0.
std::string chartTitle(const Model& m, const std::string& metric, const std::vector<drawJob>& draw,
                       int hidden, double minX, double maxX, int width);

// A value as the readout shows it: as stored, followed by the smoothed value
// in parentheses while smoothing is on.
std::string readoutText(const Model& m, double raw, double smoothed);

// What the chart modes leave out of the drawn jobs' series, and how many
// points they still show.
struct leftOutCounts {
  std::int64_t nonPositive = 0;  // on a log axis
  std::int64_t untimed = 0;      // on a time axis
  std::int64_t shown = 0;
};
leftOutCounts leftOutByModes(const Model& m, const std::string& metric,
                             const std::vector<drawJob>& draw);

// The entries in jobs-panel order; equal orders keep their relative order.
std::vector<drawJob> legendOrder(const Model& m, const std::vector<drawJob>& draw);

// The job's index in the job list, or the list's size for an unknown job.
int jobOrder(const Model& m, const JobSummary& job);

// The last point of the job's series for the metric inside [minX, maxX].
std::optional<Point> lastVisiblePoint(const Model& m, const std::string& jobID,
                                      const std::string& metric, double minX, double maxX);

}  // namespace orvik::monitor
