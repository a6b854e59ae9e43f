#pragma once
// Axis labels for the chart modes: durations and clock times on a time axis,
// the values themselves on a log-10 axis.

#include <string>

#include "monitor/series/series_transform.h"
#include "monitor/view/charts.h"

namespace orvik::monitor {

// Seconds as a short duration: "45s", "12m", "12m05s", "1h05m", "2d03h";
// negative with a leading "-".
std::string durationLabel(double seconds);

// Seconds since the epoch as a UTC clock time, "14:05" or with withSeconds
// "14:05:30": the clock the job service writes its event times in, and the
// event table shows.
std::string clockLabel(double epochSeconds, bool withSeconds);

// The labels of a chart in mode whose window spans [minX, maxX]: empty
// formatters (compactFmt) while the mode draws steps on a linear axis.
chartLabels labelsFor(const SeriesMode& mode, double minX, double maxX);

}  // namespace orvik::monitor
