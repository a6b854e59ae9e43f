#pragma once
// The chart display modes: smoothing ("m", every chart), a log-10 y axis
// ("L", the focused chart's metric) and the x axis ("a", every chart), and
// the one place where a chart finds the series it draws under them.
//
// While every mode is off for a metric, its charts read the stored series
// themselves, so they are drawn exactly as without the modes. Otherwise they
// read the transform the model's cache keeps (series_transform_cache.h),
// which is built again only when the stored series or the mode changed.

#include <memory>
#include <string>

#include "monitor/model/model.h"
#include "monitor/series/series_transform.h"
#include "monitor/series/stored_series.h"

namespace orvik::monitor {

// The mode that the charts of metric are drawn in.
SeriesMode chartMode(const Model& m, const std::string& metric);

// The series a chart draws and hits for one job and metric.
struct chartSeriesRef {
  // The stored series, or the transformed one; null when the job has no
  // series for the metric.
  const StoredSeries* shown = nullptr;
  // Set while a mode is on: keeps shown alive and holds the faint raw line
  // and the title's values.
  std::shared_ptr<const TransformedSeries> transformed;
};
chartSeriesRef chartSeries(const Model& m, const std::string& jobID, const std::string& metric);

// "m", "L" and "a"; false for any other key.
bool handleChartModeKey(Model& m, const std::string& key);

// Forgets the windows and crosshairs kept for the axes not shown, as "t"
// does for the shown one.
void forgetOtherAxes(Model& m);

}  // namespace orvik::monitor
