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

// The forms of a clock label, for windows of a few minutes, up to a day,
// up to a year, and longer: "14:05:30", "14:05", "12-16 14:05", "2025-12-16".
enum class clockForm { seconds, minutes, date, year };

// Seconds since the epoch as a UTC clock time in the form: the clock the job
// service writes its event times in, and the event table shows.
std::string clockLabel(double epochSeconds, clockForm form);

// The labels of a chart in mode whose window spans [minX, maxX]: empty
// formatters (compactFmt) while the mode draws steps on a linear axis.
// Time since the start never reads below "0s" and is rounded to whole
// minutes or hours on long windows; the wall clock adds the date to windows
// longer than a day and the year to those longer than a year.
chartLabels labelsFor(const SeriesMode& mode, double minX, double maxX);

}  // namespace orvik::monitor
