#pragma once
// Chart view windows: the x range each chart shows. A chart follows its data
// (the automatic window) until a zoom or pan stores a window of its own in
// Model::views under its metric's name; "t" drops all stored windows again.

#include <optional>

#include "monitor/model/layout.h"
#include "monitor/model/model.h"

namespace orvik::monitor {

// An x range [min, max] of a chart.
struct xWindow {
  double min = 0;
  double max = 0;
  friend bool operator==(const xWindow&, const xWindow&) = default;
};

// Margin on each side of the automatic window, as a fraction of its span.
inline constexpr double autoWindowPadFrac = 0.05;
// Least margin when all data share one x.
inline constexpr double autoWindowMinPad = 1;
// Spans below this count as a single x.
inline constexpr double singleXSpan = 1e-12;

// Span factors of one zoom step.
inline constexpr double keyZoomIn = 0.6;
inline constexpr double keyZoomOut = 1.7;
inline constexpr double wheelZoomIn = 0.8;
inline constexpr double wheelZoomOut = 1.25;
// One keyboard pan step, as a fraction of the window span.
inline constexpr double keyPanStep = 0.2;

// The window chart idx shows: its stored window, else its automatic window
// with a margin; nullopt for an index out of range or a chart without data.
std::optional<xWindow> metricWindow(const Model& m, int idx);

// The least and greatest x over the series that chart idx covers.
std::optional<xWindow> autoWindow(const Model& m, int idx);

// [min, max] widened by frac of its span on each side, or by the larger of
// |min| * frac and minPad when the span is (nearly) zero.
xWindow padRange(double min, double max, double frac, double minPad);

// Zooms the focused chart by factor around its crosshair, else its centre.
Model zoomChart(Model m, double factor);

// Stores for chart idx a window of factor times its span, centred on anchor.
Model zoomChartAt(Model m, int idx, double anchor, double factor);

// Shifts the focused chart's window by frac of its span.
Model panChart(Model m, double frac);

// The x under screen column `column` of the chart cell, clamped into the
// window; nullopt when the chart has no window or no plotting area. The
// plotting area is where the view draws it (Model::plotOf).
std::optional<double> chartXAt(const Model& m, const chartRect& cr, int column);

}  // namespace orvik::monitor
