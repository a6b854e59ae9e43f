#pragma once
// Reading the dashboard's panels off a captured screen.

#include <optional>
#include <string>
#include <vector>

#include "e2e/screen.h"

namespace orvik::e2e {

// The status line, the screen's last row.
std::string StatusLine(const Screen& s);
// The job id after "sel: " in the status line.
std::optional<std::string> SelectedID(const Screen& s);
// The first row of every job block the jobs panel shows, top to bottom.
std::vector<std::string> JobRows(const Screen& s);
// The value the metrics panel lists for a metric of the selected job.
std::optional<double> MetricValue(const Screen& s, const std::string& metric);
// The chart box of a metric.
std::optional<Box> ChartBox(const Screen& s, const std::string& metric);
// The leftmost x label of a metric's chart: the low end of its x window.
std::optional<double> FirstXLabel(const Screen& s, const std::string& metric);
// The inner lines of the lower pane whose title starts with `title`.
std::vector<std::string> PaneLines(const Screen& s, const std::string& title);

}  // namespace orvik::e2e
