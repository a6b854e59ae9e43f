#pragma once
// What the chart display modes keep in the model: smoothing and the x axis
// of every chart, the metrics on a log axis, the windows each x axis not
// shown keeps, the transforms the modes draw from, and whether the focused
// chart is shown alone.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "monitor/series/series_transform.h"
#include "monitor/series/series_transform_cache.h"

namespace orvik::monitor {

// Manual chart windows ([min x, max x]) and crosshair positions, keyed by
// metric name so that they stay with their chart when metrics sort in
// ahead of it.
using chartViews = std::unordered_map<std::string, std::pair<double, double>>;
using chartCrosshairs = std::unordered_map<std::string, double>;

// The chart windows and crosshairs of one x axis, kept while another axis is
// shown.
struct axisWindows {
  chartViews views;
  chartCrosshairs crosshair;
};

// All off in a new model.
struct ChartModes {
  int smoothing = 0;
  chartAxis axis = chartAxis::step;
  std::unordered_set<std::string> logMetrics;
  // Indexed by axis; the entry of the axis shown is empty.
  std::array<axisWindows, chartAxisCount> otherAxes;
  std::shared_ptr<SeriesTransformCache> transforms = std::make_shared<SeriesTransformCache>();
  // The focused chart is drawn alone over the whole body ("z").
  bool zoomed = false;

  // The mode the charts of metric are drawn in.
  SeriesMode modeOf(const std::string& metric) const;

  void cycleSmoothing();
  void toggleLog(const std::string& metric);
  // Shows the next x axis: the windows and crosshairs of the axis shown are
  // kept, and those kept for the next one return into views and crosshair.
  void cycleAxis(chartViews& views, chartCrosshairs& crosshair);
  void forgetOtherAxes();
};

}  // namespace orvik::monitor
