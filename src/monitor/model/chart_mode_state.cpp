#include "monitor/model/chart_mode_state.h"

#include <cstddef>
#include <utility>

namespace orvik::monitor {

SeriesMode ChartModes::modeOf(const std::string& metric) const {
  SeriesMode mode;
  mode.smoothing = smoothing;
  mode.axis = axis;
  mode.log = !logMetrics.empty() && logMetrics.contains(metric);
  return mode;
}

void ChartModes::cycleSmoothing() {
  smoothing = (smoothing + 1) % smoothingLevels;
}

void ChartModes::toggleLog(const std::string& metric) {
  if (logMetrics.erase(metric) == 0) logMetrics.insert(metric);
}

// Windows and crosshairs are x values of one axis; each axis keeps its own,
// so switching back returns to the window left there.
void ChartModes::cycleAxis(chartViews& views, chartCrosshairs& crosshair) {
  const auto from = static_cast<std::size_t>(axis);
  const auto to = (from + 1) % chartAxisCount;
  otherAxes[from] = axisWindows{std::move(views), std::move(crosshair)};
  views = std::move(otherAxes[to].views);
  crosshair = std::move(otherAxes[to].crosshair);
  otherAxes[to] = axisWindows{};
  axis = static_cast<chartAxis>(to);
}

void ChartModes::forgetOtherAxes() {
  for (axisWindows& w : otherAxes) w = axisWindows{};
}

}  // namespace orvik::monitor
