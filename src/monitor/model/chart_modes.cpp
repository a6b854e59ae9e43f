/*
 * Model-level entry points for the chart display modes. The "m", "L" and "a" keys are passed on to
 * the ChartModes kept in m.modes. chartSeries decides what a chart draws for one job and metric:
 * the stored points in m.points when no mode applies, or else the result the shared transform
 * cache builds for that mode.
 */
#include "monitor/model/chart_modes.h"

#include <cstddef>
#include <utility>

namespace orvik::monitor {

namespace {

void toggleLogFocused(Model& m) {
  // A focus of -1, or one past the metric list, toggles nothing. This also covers an empty list.
  if (m.chartFocus < 0 || m.chartFocus >= static_cast<int>(m.metrics.size())) return;
  m.modes.toggleLog(m.metrics[static_cast<std::size_t>(m.chartFocus)]);
}

}  // namespace

SeriesMode chartMode(const Model& m, const std::string& metric) {
  return m.modes.modeOf(metric);
}

chartSeriesRef chartSeries(const Model& m, const std::string& jobID, const std::string& metric) {
  chartSeriesRef out;
  const SeriesKey key{jobID, metric};
  const auto it = m.points.find(key);
  if (it == m.points.end()) return out;
  const SeriesMode mode = chartMode(m, metric);
  // A null cache also falls back to the stored series while a mode is on. In that case shown
  // points straight into m.points, and transformed stays null.
  if (mode.Off() || m.modes.transforms == nullptr) {
    out.shown = &it->second;
    return out;
  }
  // out.transformed holds the shared result, so the series that out.shown points into lives as
  // long as this ref does.
  out.transformed = m.modes.transforms->Get(key, it->second, mode, m.cfg.GapFactor);
  out.shown = &out.transformed->shown;
  return out;
}

bool handleChartModeKey(Model& m, const std::string& key) {
  if (key == "m") {
    m.modes.cycleSmoothing();
  } else if (key == "L") {
    toggleLogFocused(m);
  } else if (key == "a") {
    m.modes.cycleAxis(m.views, m.crosshair);
  } else {
    return false;
  }
  return true;
}

void forgetOtherAxes(Model& m) {
  m.modes.forgetOtherAxes();
}

}  // namespace orvik::monitor
