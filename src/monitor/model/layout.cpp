#include "monitor/model/layout.h"

#include <algorithm>
#include <cstddef>

#include "monitor/model/palette.h"
#include "monitor/model/preferences.h"
#include "monitor/model/scroll.h"

namespace orvik::monitor {

namespace {

int ceilDiv(int a, int b) {
  return (a + b - 1) / b;
}

// The narrow variant of the body row: jobs on top, one column of charts below.
layout collapseToNarrow(const Model& m, layout l, int bodyTop, int bodyBottom, int width);

// The body given to the focused chart alone, its table under it: a header
// row and a row per job the chart draws.
layout zoomInto(const Model& m, layout l);

}  // namespace

int clamp(int v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

bool inRect(int px, int py, const rect& r) {
  return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
}

layout computeLayout(const Model& m) {
  layout l;
  l.statusY = m.height - 1;
  if (!m.ready || m.width < m.cfg.MinWidth || m.height < m.cfg.MinHeight) return l;

  const int width = m.width;
  const int height = m.height;
  // A hidden lower pane gives its rows to the body; the status bar stays.
  const int lowerH = lowerPaneShown(m) ? clamp((height - 2) * 35 / 100, 6, 18) : 0;
  const int avail = height - lowerH;
  l.lower = {0, avail - statusH, width, lowerH};
  l.header = {0, 0, width, headerH};

  // One blank row on each side of the body when there is room for it.
  int bodyTop = headerH + panelGap;
  int bodyBottom = avail - statusH - panelGap;
  if (bodyBottom - bodyTop < 2) {
    bodyTop = headerH;
    bodyBottom = avail - statusH;
  }
  const int bodyH = bodyBottom - bodyTop;
  l.body = {0, bodyTop, width, bodyH};

  if (m.modes.zoomed && !m.metrics.empty() && bodyH > 0) return zoomInto(m, std::move(l));
  if (width < narrowBelowW) return collapseToNarrow(m, std::move(l), bodyTop, bodyBottom, width);

  const int available = width - 2 * panelGap;
  int jobsW = available / 3;
  int metricsW = available / 3;
  const int chartsW = available - 2 * (available / 3);

  // The chart area takes what the side panels can spare above their minimums.
  if (chartsW < chartsMinW) {
    int need = chartsMinW - chartsW;
    int take = std::min(need, jobsW - jobsMinW);
    if (take > 0) {
      jobsW -= take;
      need -= take;
    }
    take = std::min(need, metricsW - metricsMinW);
    if (take > 0) metricsW -= take;
  }
  if (metricsW < metricsMinW) {
    const int take = std::min(metricsMinW - metricsW, jobsW - jobsMinW);
    if (take > 0) {
      jobsW -= take;
      metricsW += take;
    }
  }
  if (jobsW < jobsMinW) {
    const int take = std::min(jobsMinW - jobsW, metricsW - metricsMinW);
    if (take > 0) {
      metricsW -= take;
      jobsW += take;
    }
  }

  l.jobs = {0, bodyTop, jobsW, bodyH};
  l.metrics = {jobsW + panelGap, bodyTop, metricsW, bodyH};
  l.chartsArea = {jobsW + metricsW + 2 * panelGap, bodyTop, width - jobsW - metricsW - 2 * panelGap,
                  bodyH};
  const int cols = l.chartsArea.w >= twoChartColumnsW ? 2 : 1;
  l.charts = chartRects(m, l.chartsArea, cols);
  return l;
}

namespace {

layout collapseToNarrow(const Model& m, layout l, int bodyTop, int bodyBottom, int width) {
  l.narrow = true;
  const int bodyH = bodyBottom - bodyTop;
  int jobsH = clamp(bodyH * 45 / 100, 3, 14);
  if (bodyH - jobsH - panelGap <= 0) jobsH = bodyH;
  l.jobs = {0, bodyTop, width, jobsH};

  const int chartTop = bodyTop + jobsH + panelGap;
  if (bodyBottom - chartTop > 0) {
    l.chartsArea = {0, chartTop, width, bodyBottom - chartTop};
    l.charts = chartRects(m, l.chartsArea, 1);
  }
  l.metrics = {};
  return l;
}

layout zoomInto(const Model& m, layout l) {
  const int n = static_cast<int>(m.metrics.size());
  const int bodyH = l.body.h;
  const int jobs = static_cast<int>(
      visibleOverlayJobs(m, m.metrics[static_cast<std::size_t>(clamp(m.chartFocus, 0, n - 1))])
          .size());
  int tableH = jobs > 0 ? 1 + jobs : 0;
  tableH = std::min(tableH, bodyH - std::min(bodyH, zoomChartMinH));
  // A header without a row says nothing.
  if (tableH < 2) tableH = 0;
  l.zoomed = true;
  l.chartsArea = l.body;
  chartRect cr;
  cr.x = l.body.x;
  cr.y = l.body.y;
  cr.w = l.body.w;
  cr.h = bodyH - tableH;
  cr.metric = clamp(m.chartFocus, 0, n - 1);
  l.charts = {cr};
  if (tableH > 0) l.zoomTable = {l.body.x, l.body.y + cr.h, l.body.w, tableH};
  return l;
}

}  // namespace

std::vector<chartRect> chartRects(const Model& m, rect area, int cols) {
  std::vector<chartRect> out;
  const int n = static_cast<int>(m.metrics.size());
  if (n == 0 || area.empty()) return out;

  if (cols <= 0) cols = 1;
  if (n < cols) cols = n;
  int cellW = (area.w - (cols - 1)) / cols;
  if (cellW < MinChartWidth) {
    cols = 1;
    cellW = area.w;
  }

  const int minH = chartCellMinHeight(m);
  int rows = ceilDiv(n, cols);
  int cellH = area.h / rows;
  if (cellH < minH) {
    rows = std::max(1, area.h / minH);
    cellH = area.h / rows;
  }

  // When metrics are left over or hidden, keep the bottom row free for the
  // notice that says so, as long as that costs no cell and no cell gets too
  // short.
  const bool notice = n > cols * rows || !m.choices.metrics.hiddenNow.empty();
  if (notice && cellH > minH && area.h > 1) {
    const int effH = area.h - 1;
    const int wantRows = ceilDiv(n, cols);
    int r2 = wantRows;
    int c2 = effH / wantRows;
    if (c2 < minH) {
      r2 = std::max(1, effH / minH);
      c2 = effH / r2;
    }
    if (cols * r2 >= cols * rows && c2 >= minH) {
      rows = r2;
      cellH = c2;
    }
  }

  // Whole grid rows scroll, by the least amount that shows the focused chart.
  const int first =
      scrollTop(m.scroll.charts / cols, m.chartFocus / cols, ceilDiv(n, cols), rows) * cols;
  for (int i = first; i < n && (i - first) / cols < rows; ++i) {
    const int c = (i - first) % cols;
    const int r = (i - first) / cols;
    const int x = area.x + c * (cellW + panelGap);
    const int y = area.y + r * cellH;
    int w = cellW;
    if (x + w > area.x + area.w) w = area.w - c * (cellW + panelGap);
    int h = cellH;
    if (y + h > area.y + area.h) h = area.h - r * cellH;
    if (w <= 0 || h <= 0) break;
    chartRect cr;
    cr.x = x;
    cr.y = y;
    cr.w = w;
    cr.h = h;
    cr.metric = i;
    out.push_back(cr);
  }
  return out;
}

}  // namespace orvik::monitor
