#pragma once
// The thinned past of a series on its chart: drawn as its envelope, each
// bucket from its first through its extremes to its last value, joined to
// its neighbours as one line except where the line breaks (a stage change, x
// going back, a gap); and named by the crosshair as a bucket, never as a
// point.

#include <functional>
#include <optional>
#include <string>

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
