#pragma once
// Axis labels for the chart modes: durations and clock times on a time axis,
// the values themselves on a log-10 axis.

#include <string>
#include <vector>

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

// 10 to the power k as a log axis labels it: "1" to "10000" in full, other
// powers as "1e-3" or "1e5".
std::string decadeLabel(double k);

// The powers of ten inside [minY, maxY] (log-10 values): every one, or every
// 2, 5, 10, 20 ... decades so that no more of them are labelled than evenly
// spaced labels would be on a canvas h rows high; none when the range spans
// less than a decade.
std::vector<double> decadeTicks(double minY, double maxY, int h);

// Puts the y labels of a log axis over [minY, maxY] on its decades, when the
// range spans one; otherwise they stay evenly spaced.
void labelDecades(chartLabels& labels, double minY, double maxY, int h);

}  // namespace orvik::monitor
