/*
 * Turns clicks and wheel turns into model changes by recomputing the layout from the model and
 * hit-testing the pointer against its areas in a fixed order: jobs list, chart cells, metrics
 * panel, lower pane. Neither handler acts before the model is ready.
 */
#include "monitor/model/mouse.h"

#include "monitor/model/chart_window.h"
#include "monitor/model/job_filter.h"
#include "monitor/model/layout.h"

namespace orvik::monitor {

namespace {

// The first chart cell containing the point, or null when the point is off every cell.
const chartRect* chartAt(const layout& l, int x, int y) {
  for (const auto& cr : l.charts) {
    if (inRect(x, y, cr)) return &cr;
  }
  return nullptr;
}

}  // namespace

Model handleMouseClick(Model m, const MouseInput& in) {
  if (!m.ready) return m;
  const layout l = computeLayout(m);

  if (inRect(in.x, in.y, l.jobs)) {
    // The panel draws from the first shown job without scrolling.
    if (const auto idx = jobAtRow(m, l.jobs, in.y)) {
      chooseJob(m, *idx);
    }
    return m;
  }
  if (const chartRect* cr = chartAt(l, in.x, in.y)) {
    // A click on a cell focuses that chart even off its plot; the crosshair is set only when
    // chartXAt finds an x under the pointer.
    m.chartFocus = cr->metric;
    if (auto x = chartXAt(m, *cr, in.x))
      m.crosshair[m.metrics[static_cast<size_t>(cr->metric)]] = *x;
    return m;
  }
  if (inRect(in.x, in.y, l.metrics)) {
    m.focus = focus::focusCharts;
    return m;
  }
  // A click outside every area leaves the model unchanged.
  if (inRect(in.x, in.y, l.lower)) m.focus = focus::focusLower;
  return m;
}

Model handleMouseWheel(Model m, const MouseInput& in) {
  if (!m.ready) return m;
  const layout l = computeLayout(m);
  const chartRect* cr = chartAt(l, in.x, in.y);
  if (cr == nullptr) return m;

  const chartRect cell = *cr;
  m.chartFocus = cell.metric;
  auto anchor = chartXAt(m, cell, in.x);
  if (!anchor) return m;  // no window: the zoom would change nothing anyway
  // Wheel-up zooms in around the x under the pointer; every other wheel button zooms out.
  return zoomChartAt(std::move(m), cell.metric, *anchor, in.wheelUp ? wheelZoomIn : wheelZoomOut);
}

}  // namespace orvik::monitor
