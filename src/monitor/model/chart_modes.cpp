#include "monitor/model/chart_modes.h"

#include <cstddef>
#include <utility>

namespace orvik::monitor {

namespace {

void cycleSmoothing(Model& m) {
  m.smoothing = (m.smoothing + 1) % smoothingLevels;
}

void toggleLogFocused(Model& m) {
  if (m.chartFocus < 0 || m.chartFocus >= static_cast<int>(m.metrics.size())) return;
  const std::string& metric = m.metrics[static_cast<std::size_t>(m.chartFocus)];
  if (m.logMetrics.erase(metric) == 0) m.logMetrics.insert(metric);
}

// Windows and crosshairs are x values of one axis; each axis keeps its own,
// so switching back returns to the window left there.
void cycleAxis(Model& m) {
  const auto from = static_cast<std::size_t>(m.axis);
  const auto to = (from + 1) % chartAxisCount;
  m.otherAxes[from] = axisWindows{std::move(m.views), std::move(m.crosshair)};
  m.views = std::move(m.otherAxes[to].views);
  m.crosshair = std::move(m.otherAxes[to].crosshair);
  m.otherAxes[to] = axisWindows{};
  m.axis = static_cast<chartAxis>(to);
}

}  // namespace

SeriesMode chartMode(const Model& m, const std::string& metric) {
  SeriesMode mode;
  mode.smoothing = m.smoothing;
  mode.axis = m.axis;
  mode.log = !m.logMetrics.empty() && m.logMetrics.contains(metric);
  return mode;
}

chartSeriesRef chartSeries(const Model& m, const std::string& jobID, const std::string& metric) {
  chartSeriesRef out;
  const SeriesKey key{jobID, metric};
  const auto it = m.points.find(key);
  if (it == m.points.end()) return out;
  const SeriesMode mode = chartMode(m, metric);
  if (mode.Off() || m.transforms == nullptr) {
    out.shown = &it->second;
    return out;
  }
  out.transformed = m.transforms->Get(key, it->second, mode, m.cfg.GapFactor);
  out.shown = &out.transformed->shown;
  return out;
}

bool handleChartModeKey(Model& m, const std::string& key) {
  if (key == "m") {
    cycleSmoothing(m);
  } else if (key == "L") {
    toggleLogFocused(m);
  } else if (key == "a") {
    cycleAxis(m);
  } else {
    return false;
  }
  return true;
}

void forgetOtherAxes(Model& m) {
  for (axisWindows& w : m.otherAxes) w = axisWindows{};
}

}  // namespace orvik::monitor
