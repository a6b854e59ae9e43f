#pragma once
// The thinned past of a series on its chart: drawn as its envelope, each
// bucket from its first through its extremes to its last value, joined to
// its neighbours as one line except where the line breaks (a stage change, x
// going back, a gap); and named by the crosshair as a bucket, never as a
// point.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "monitor/model/chart_modes.h"
#include "monitor/model/model.h"
#include "monitor/series/series_history.h"
#include "monitor/view/charts.h"
#include "tui/line_chart.h"
#include "tui/style.h"

namespace orvik::monitor {

// Files the buckets of history that reach into [minX, maxX] into s and
// widens lo/hi by their extremes; false when none does.
bool keepVisibleBuckets(seriesPts& s, const SeriesHistory& history, double minX, double maxX,
                        double& lo, double& hi);

// Before the kept points are filed: the points read again for the window,
// when the model holds them for this series and window, widening the y range
// by each. False when there are none and the buckets stand instead.
bool keepDetail(const Model& m, const chartSeriesRef& ref, seriesPts& s, const std::string& metric,
                double minX, double maxX, const std::function<void(double, double)>& widen);

// After them: the buckets in view of a series under no mode, with whether
// the line runs on into the first kept point.
void keepPast(const chartSeriesRef& ref, seriesPts& s, double minX, double maxX,
              const std::function<void(double, double)>& widen);

// The whole thinned past of a stored series, for a chart that follows its
// data: its x span widens the window, its extremes the y range.
void keepWholePast(const StoredSeries& shown, seriesPts& s,
                   const std::function<void(double, double)>& widenX,
                   const std::function<void(double, double)>& widenY);

// Where the crosshair at target marks s: on the bucket it names, else on
// the nearest visible point; nullopt when there is neither.
std::optional<std::pair<double, double>> crosshairMark(const seriesPts& s, double target);

// The chart's footer, with a note when a stored window lies over a thinned
// past that fallback mode cannot read again.
std::string thinnedFooter(const Model& m, const std::string& metric, const chartDomainResult& dom,
                          std::string_view footer);

// The buckets of s as one line per unbroken run, and on into the first kept
// point when s.joinsKept; the chart shows [minX, maxX].
void drawHistory(const Model& m, tui::LineChart& c, const seriesPts& s, double minX, double maxX,
                 const tui::Style& style);

// The visible bucket the crosshair at target names: the nearest one, when it
// is nearer than the nearest visible point (kept may be null).
const HistoryBucket* bucketAt(const seriesPts& s, double target, const Point* kept);

// Where the crosshair's mark sits on a bucket: target held inside its x range,
// halfway between its extremes.
std::pair<double, double> bucketMark(const HistoryBucket& b, double target);

// What the readout says of a bucket: "bucket <x>–<x>: <min>…<max>".
std::string bucketReadout(const HistoryBucket& b, const std::function<std::string(double)>& xText);

}  // namespace orvik::monitor
