/*
 * Works out and changes the x range each chart shows. metricWindow prefers a window stored in
 * m.views; otherwise it takes autoWindow's data range padded by padRange. Zoom and pan build a new
 * window from metricWindow, store it under the metric's name only when both bounds are finite, and
 * clear liveTail. chartXAt maps a screen column into the same window, using the plotting area that
 * the locator in m.plotOf reports.
 */
#include "monitor/model/chart_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "monitor/model/chart_modes.h"
#include "monitor/model/palette.h"

namespace orvik::monitor {

namespace {

bool validIndex(const Model& m, int idx) {
  return idx >= 0 && idx < static_cast<int>(m.metrics.size());
}

// A stored window must stay usable for drawing and for further zooms, so
// windows whose bounds overflowed are never stored.
bool finiteWindow(double min, double max) {
  return std::isfinite(min) && std::isfinite(max);
}

constexpr double largestX = std::numeric_limits<double>::max();

}  // namespace

std::optional<xWindow> metricWindow(const Model& m, int idx) {
  if (!validIndex(m, idx)) return std::nullopt;
  // A stored window is returned as it stands, with no margin.
  if (auto it = m.views.find(m.metrics[static_cast<size_t>(idx)]); it != m.views.end()) {
    return xWindow{it->second.first, it->second.second};
  }
  auto w = autoWindow(m, idx);
  if (!w) return std::nullopt;
  return padRange(w->min, w->max, autoWindowPadFrac, autoWindowMinPad);
}

std::optional<xWindow> autoWindow(const Model& m, int idx) {
  if (!validIndex(m, idx)) return std::nullopt;
  const std::string& metric = m.metrics[static_cast<size_t>(idx)];
  std::optional<xWindow> out;
  // The range spans every visible overlay job's series. Points with a NaN or infinite X are
  // skipped, so a series holding only such points adds nothing.
  for (const auto& job : visibleOverlayJobs(m, metric)) {
    const chartSeriesRef s = chartSeries(m, job.JobID, metric);
    if (s.shown == nullptr) continue;
    auto widen = [&out](double lo, double hi) {
      if (!out) {
        out = xWindow{lo, hi};
      } else {
        out->min = std::min(out->min, lo);
        out->max = std::max(out->max, hi);
      }
    };
    for (const auto& p : *s.shown) {
      if (std::isfinite(p.X)) widen(p.X, p.X);
    }
    // Under no mode the chart draws the thinned past as well.
    if (s.transformed == nullptr) {
      if (const auto xs = s.shown->History().XSpan()) widen(xs->first, xs->second);
    }
  }
  return out;
}

xWindow padRange(double min, double max, double frac, double minPad) {
  const double span = max - min;
  // For example, with all data at x = 10 the span is 0, so the margin is max(10 × 0.05, 1) = 1 and
  // the window is [9, 11]. With [0, 100] the margin is 5, giving [-5, 105].
  const double margin = span < singleXSpan ? std::max(std::fabs(min) * frac, minPad) : span * frac;
  const xWindow padded{min - margin, max + margin};
  if (finiteWindow(padded.min, padded.max)) return padded;
  // Near the largest double the margin overflows; the data's own range is
  // the widest window that still has finite bounds.
  return {std::clamp(min, -largestX, largestX), std::clamp(max, -largestX, largestX)};
}

Model zoomChartAt(Model m, int idx, double anchor, double factor) {
  auto w = metricWindow(m, idx);
  if (!w) return m;
  const double r = (w->max - w->min) * factor;
  // This rejects a factor or span of zero, a negative or NaN factor, and a span that overflows.
  // For example, [0, 100] with factor 0.6 and anchor 30 gives r = 60 and the window [0, 60].
  if (!(r > 0) || std::isinf(r)) return m;
  const double lo = anchor - r / 2;
  const double hi = anchor + r / 2;
  if (!finiteWindow(lo, hi)) return m;
  m.views[m.metrics[static_cast<size_t>(idx)]] = {lo, hi};
  m.liveTail = false;
  return m;
}

Model zoomChart(Model m, double factor) {
  if (m.metrics.empty()) return m;
  const int idx = m.chartFocus;
  auto w = metricWindow(m, idx);
  if (!w) return m;
  // The centre is the default. A crosshair kept for this metric replaces it, even when it lies
  // outside the window.
  double anchor = w->min + (w->max - w->min) * 0.5;
  const auto it = m.crosshair.find(m.metrics[static_cast<size_t>(idx)]);
  if (it != m.crosshair.end()) anchor = it->second;
  return zoomChartAt(std::move(m), idx, anchor, factor);
}

Model panChart(Model m, double frac) {
  if (m.metrics.empty()) return m;
  const int idx = m.chartFocus;
  auto w = metricWindow(m, idx);
  if (!w) return m;
  // For example, [0, 100] with frac 0.2 shifts by 20 to [20, 120]. A negative frac moves the
  // window left.
  const double shift = (w->max - w->min) * frac;
  const double lo = w->min + shift;
  const double hi = w->max + shift;
  if (!finiteWindow(lo, hi)) return m;
  m.views[m.metrics[static_cast<size_t>(idx)]] = {lo, hi};
  m.liveTail = false;
  return m;
}

std::optional<double> chartXAt(const Model& m, const chartRect& cr, int column) {
  auto w = metricWindow(m, cr.metric);
  if (!w || !m.plotOf) return std::nullopt;
  const std::optional<plotSpan> plot = m.plotOf(m, cr);
  if (!plot || plot->w <= 0) return std::nullopt;
  const int plotW = plot->w;
  // For example, window [0, 100] with a plot at x = 10 and w = 50: column 35 gives 0 + 25 × 100 /
  // 50 = 50.
  double x = w->min + (column - plot->x) * (w->max - w->min) / plotW;
  // A window whose span overflows the largest double maps through std::lerp,
  // which stays finite where both bounds are.
  if (!std::isfinite(x)) {
    x = std::lerp(w->min, w->max, static_cast<double>(column - plot->x) / plotW);
  }
  if (std::isnan(x)) return std::nullopt;
  // A column left or right of the plotting area maps outside the window, so it is clamped to the
  // nearer bound.
  if (x < w->min) x = w->min;
  if (x > w->max) x = w->max;
  return x;
}

}  // namespace orvik::monitor
