#pragma once
// The screen layout: which rectangle of the terminal each panel is drawn
// into, and the grid of chart cells. It is a pure function of the model and
// is recomputed for every frame and every mouse event, so what is drawn and
// what the mouse hits always agree.

#include <vector>

#include "monitor/model/model.h"
#include "monitor/model/screen_rect.h"

namespace orvik::monitor {

// Every panel rectangle of one frame.
struct layout {
  rect header;
  rect body;
  rect jobs;
  rect metrics;  // empty in the narrow layout
  std::vector<chartRect> charts;
  rect chartsArea;
  // The table under the chart shown alone ("z"); empty otherwise.
  rect zoomTable;
  rect lower;
  int statusY = 0;
  bool narrow = false;
  // The focused chart is shown alone.
  bool zoomed = false;
};

inline constexpr int headerH = 6;
inline constexpr int statusH = 2;
inline constexpr int panelGap = 1;
inline constexpr int jobsMinW = 26;
inline constexpr int metricsMinW = 30;
inline constexpr int chartsMinW = 44;
inline constexpr int MinChartWidth = 16;
inline constexpr int MinChartHeight = 5;
inline constexpr int jobBlockHeight = 3;

// Below this width the jobs panel sits above the charts and the metrics
// panel is left out.
inline constexpr int narrowBelowW = 110;
// A chart area at least this wide holds two columns of charts.
inline constexpr int twoChartColumnsW = 84;

// The layout for the model's size and metric count; every rectangle is empty
// before the first window size and on a terminal below the minimum size.
// While the focused chart is shown alone, it and its table take the whole
// body: the jobs and metrics panels are empty.
layout computeLayout(const Model& m);

// The least height of the chart shown alone before its table gives up rows.
inline constexpr int zoomChartMinH = 8;

// The chart cells of an area, filled row by row in metric order, each at
// least as tall as the chart height asks while the area allows. When not
// every metric fits, the grid's rows scroll from Model::scroll.charts by the
// least amount that gives the focused chart (chartFocus) a cell.
std::vector<chartRect> chartRects(const Model& m, rect area, int cols);

// lo when v < lo, hi when v > hi, else v.
int clamp(int v, int lo, int hi);

// Whether the cell (px, py) lies in r; an empty rectangle holds no cell.
bool inRect(int px, int py, const rect& r);

}  // namespace orvik::monitor
