#include "monitor/view/charts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "monitor/model/chart_window.h"
#include "monitor/model/palette.h"
#include "monitor/series/downsample.h"
#include "monitor/view/chart_title.h"
#include "monitor/view/colors.h"
#include "monitor/view/compact_fmt.h"
#include "monitor/view/panel.h"
#include "monitor/view/text.h"
#include "tui/blocks.h"

namespace orvik::monitor {

namespace {

// Below this span of y values the range is widened around the middle, so a
// flat-but-noisy line does not fill the whole height with rounding noise.
constexpr double minYSpan = 1e-9;

// Markers stand out against every slot colour on either background.
tui::Style markerStyle() {
  return tui::Style().Bold().Foreground(tui::Color::Hex("#ffffff"));
}

std::string metricAt(const Model& m, int idx) {
  if (idx < 0 || idx >= static_cast<int>(m.metrics.size())) return "";
  return m.metrics[static_cast<std::size_t>(idx)];
}

bool hasData(const Model& m, const std::string& jobID, const std::string& metric) {
  const auto it = m.points.find(SeriesKey{jobID, metric});
  return it != m.points.end() && !it->second.empty();
}

std::string noMetricsPanel(const Model& m, const rect& area) {
  const std::string title = styledTitle("Plots", m.dark);
  if (area.w <= 1 || area.h <= 1) return "";
  if (area.w == 2 || area.h == 2) return panelBox(area, title, "");
  const std::string msg = tui::Style().Faint().Render("no metric events yet");
  return panelBox(area, title, tui::Place(area.w - 2, area.h - 2, msg));
}

}  // namespace

std::string renderCharts(const Model& m, const layout& l) {
  if (m.metrics.empty()) return noMetricsPanel(m, l.chartsArea);
  if (l.charts.empty() || l.chartsArea.h <= 0) return "";

  const slotMap slots = AssignSlots(allChartJobIDs(m));
  const bool twoCols = l.charts.size() >= 2 && l.charts[1].y == l.charts[0].y;

  std::vector<std::string> rows;
  std::vector<std::string> row;
  for (std::size_t i = 0; i < l.charts.size(); ++i) {
    if (!row.empty()) row.emplace_back(" ");
    row.push_back(renderChart(m, l.charts[i], slots));
    const bool close = !twoCols || i % 2 == 1 || i + 1 == l.charts.size();
    if (close) {
      rows.push_back(row.size() == 1 ? row.front() : tui::JoinHorizontal(row));
      row.clear();
    }
  }

  std::string grid;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) grid += '\n';
    grid += rows[i];
  }
  if (l.charts.size() < m.metrics.size()) {
    grid += '\n';
    grid += tui::Style().Faint().Render(
        fmt::format("+{} more metrics", m.metrics.size() - l.charts.size()));
  }
  return padToHeight(grid, l.chartsArea.h);
}

std::string renderChart(const Model& m, const chartRect& cr, const slotMap& slots) {
  const std::string metric = metricAt(m, cr.metric);
  const std::optional<xWindow> window = metricWindow(m, cr.metric);
  if (cr.w <= 0) return "";
  const int canvasW = cr.w - 2;
  const int canvasH = cr.h - 2;

  if (!window) {
    const std::string title = chartTitle(m, metric, {}, 0, 0, 0, cr.w);
    const std::string msg = tui::Style().Faint().Render("no data for " + safeText(metric));
    return panelBox(cr, title, fillLine(msg, std::max(canvasW, 1)));
  }
  const double minX = window->min;
  const double maxX = window->max;

  const chartJobs jobs = chartDrawJobs(m, metric, slots);
  const std::string title = chartTitle(m, metric, jobs.draw, jobs.hidden, minX, maxX, cr.w);
  // Below this there is no room for labels, axes and a plot of any use.
  if (canvasW < 10 || canvasH < 3) return panelBox(cr, title, "");

  const chartDomainResult dom = chartDomain(m, jobs.draw, metric, minX, maxX);
  tui::LineChart canvas = newChart(canvasW, canvasH, minX, maxX, dom.minY, dom.maxY);
  canvas.DrawAxes();

  // Pinned lines go last so that they stay visible where lines cross.
  for (const seriesPts& s : dom.series) {
    if (!s.dj.pinned) drawSeriesPoints(m, canvas, s, minX, maxX);
  }
  for (const seriesPts& s : dom.series) {
    if (s.dj.pinned) drawSeriesPoints(m, canvas, s, minX, maxX);
  }

  const std::string selID = m.selectedJobID();
  if (!selID.empty()) {
    const auto sel = std::find_if(dom.series.begin(), dom.series.end(),
                                  [&](const seriesPts& s) { return s.dj.job.JobID == selID; });
    if (sel != dom.series.end()) {
      if (const auto p = lastPoint(sel->pts)) canvas.DrawRune(p->X, p->Y, "●", markerStyle());
    }
  }

  if (const auto ch = m.crosshair.find(cr.metric); ch != m.crosshair.end()) {
    for (const seriesPts& s : dom.series) {
      if (const auto p = nearestPoint(s.pts, ch->second)) {
        canvas.DrawRune(p->X, p->Y, "✕", markerStyle());
      }
    }
  }

  return panelBox(cr, title, canvas.View());
}

chartJobs chartDrawJobs(const Model& m, const std::string& metric, const slotMap& slots) {
  std::vector<const JobSummary*> unpinned;
  std::vector<const JobSummary*> pinned;
  for (const JobSummary& j : m.jobs) {
    if (!hasData(m, j.JobID, metric)) continue;
    (m.pinned.contains(j.JobID) ? pinned : unpinned).push_back(&j);
  }
  const std::size_t withData = unpinned.size() + pinned.size();

  const std::string selID = m.selectedJobID();
  if (!selID.empty()) {
    const auto sel = std::find_if(unpinned.begin(), unpinned.end(),
                                  [&](const JobSummary* j) { return j->JobID == selID; });
    if (sel != unpinned.end()) std::rotate(unpinned.begin(), sel, sel + 1);
  }

  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(0, m.cfg.MaxOverlays));
  chartJobs out;
  out.hidden = withData > limit ? static_cast<int>(withData - limit) : 0;
  for (const auto* list : {&unpinned, &pinned}) {
    for (const JobSummary* j : *list) {
      if (out.draw.size() >= limit) return out;
      const auto slot = slots.find(j->JobID);
      out.draw.push_back(
          drawJob{*j, slot == slots.end() ? 0 : slot->second, m.pinned.contains(j->JobID)});
    }
  }
  return out;
}

chartDomainResult chartDomain(const Model& m, const std::vector<drawJob>& draw,
                              const std::string& metric, double minX, double maxX) {
  chartDomainResult out;
  bool any = false;
  double lo = 0;
  double hi = 0;
  for (const drawJob& dj : draw) {
    std::vector<Point> pts = filteredPoints(m, dj.job.JobID, metric, minX, maxX);
    for (const Point& p : pts) {
      if (!any) {
        lo = hi = p.Y;
        any = true;
      } else {
        lo = std::min(lo, p.Y);
        hi = std::max(hi, p.Y);
      }
    }
    out.series.push_back(seriesPts{dj, std::move(pts)});
  }

  if (!any) {
    out.minY = 0;
    out.maxY = 1;
  } else if (lo == hi) {
    const double pad = std::max(0.1 * std::fabs(lo), 1.0);
    out.minY = lo - pad;
    out.maxY = hi + pad;
  } else if (hi - lo < minYSpan) {
    const double mid = (lo + hi) * 0.5;
    out.minY = mid - 1;
    out.maxY = mid + 1;
  } else {
    out.minY = lo;
    out.maxY = hi;
  }
  return out;
}

std::vector<Point> filteredPoints(const Model& m, const std::string& jobID,
                                  const std::string& metric, double minX, double maxX) {
  std::vector<Point> out;
  const auto it = m.points.find(SeriesKey{jobID, metric});
  if (it == m.points.end()) return out;
  for (const Point& p : it->second) {
    if (minX <= p.X && p.X <= maxX) out.push_back(p);
  }
  return out;
}

tui::LineChart newChart(int w, int h, double minX, double maxX, double minY, double maxY) {
  const tui::Style grey = tui::Style().Foreground(borderColor());
  tui::LineChartOptions opts;
  opts.xStep = std::max(w / 7, 1);
  opts.yStep = std::max(h / 4, 1);
  opts.xFormatter = [](int, double v) { return compactFmt(v); };
  opts.yFormatter = [](int, double v) { return compactFmt(v); };
  opts.axisStyle = grey;
  opts.labelStyle = grey;
  opts.lineStyle = grey;
  return tui::LineChart(w, h, minX, maxX, minY, maxY, std::move(opts));
}

void drawSeriesPoints(const Model& m, tui::LineChart& c, const seriesPts& s, double /*minX*/,
                      double /*maxX*/) {
  if (s.pts.empty()) return;
  const bool selected = s.dj.job.JobID == m.selectedJobID();
  const tui::Style style = tui::Style().Foreground(slotColor(s.dj.slot, m.dark)).Bold(selected);
  const int graphW = c.GraphWidth();
  for (std::vector<Point>& seg : SplitSegments(s.pts, m.cfg.GapFactor)) {
    if (shouldDownsample(seg, graphW, m.cfg.DownsampleThreshold)) {
      seg = DownsampleSeries(seg, graphW);
    }
    drawSegment(c, seg, style);
  }
}

void drawSegment(tui::LineChart& c, const std::vector<Point>& seg, const tui::Style& style) {
  for (std::size_t i = 0; i < seg.size(); ++i) {
    const Point& a = seg[i];
    const Point& b = i + 1 < seg.size() ? seg[i + 1] : a;
    c.DrawLine(a.X, a.Y, b.X, b.Y, style);
  }
}

std::optional<Point> nearestPoint(const std::vector<Point>& pts, double target) {
  const Point* best = nullptr;
  double bestDist = 0;
  for (const Point& p : pts) {
    const double d = std::fabs(p.X - target);
    if (best == nullptr || d < bestDist) {
      best = &p;
      bestDist = d;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::optional<Point> lastPoint(const std::vector<Point>& pts) {
  if (pts.empty()) return std::nullopt;
  return pts.back();
}

}  // namespace orvik::monitor
